#include "server/security/RateLimiter.h"

namespace server {

namespace {
constexpr size_t k_PruneAllAbove = 100000;  // keys kept before a full sweep
}

RateLimiter::RateLimiter(int maxEvents, std::chrono::seconds window) : m_MaxEvents(maxEvents), m_Window(window) {}

void RateLimiter::Prune(std::deque<Clock::time_point>& events, Clock::time_point now) const {
    while (!events.empty() && now - events.front() >= m_Window) events.pop_front();
}

void RateLimiter::PruneAll(Clock::time_point now) {
    for (auto it = m_Events.begin(); it != m_Events.end();) {
        Prune(it->second, now);
        it = it->second.empty() ? m_Events.erase(it) : std::next(it);
    }
}

bool RateLimiter::IsLimited(const std::string& key, Clock::time_point now) {
    if (m_MaxEvents <= 0) return false;  // no limit configured
    std::lock_guard lock(m_Mutex);
    auto found = m_Events.find(key);
    if (found == m_Events.end()) return false;
    Prune(found->second, now);
    return static_cast<int>(found->second.size()) >= m_MaxEvents;
}

void RateLimiter::Record(const std::string& key, Clock::time_point now) {
    if (m_MaxEvents <= 0) return;
    std::lock_guard lock(m_Mutex);
    if (m_Events.size() > k_PruneAllAbove) PruneAll(now);
    auto& events = m_Events[key];
    Prune(events, now);
    events.push_back(now);
    while (static_cast<int>(events.size()) > m_MaxEvents) events.pop_front();
}

void RateLimiter::Forget(const std::string& key) {
    std::lock_guard lock(m_Mutex);
    m_Events.erase(key);
}

int RateLimiter::SecondsUntilFree(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(m_Mutex);
    auto found = m_Events.find(key);
    if (found == m_Events.end() || found->second.empty()) return 0;
    auto left = std::chrono::duration_cast<std::chrono::seconds>(found->second.front() + m_Window - now).count();
    return static_cast<int>(std::max<long long>(1, left));
}

}  // namespace server
