#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Counts events per key in a sliding window (sign-in attempts per username, per address).
// Held in memory: a restart forgets the counts, which only ever favours the player.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(int maxEvents, std::chrono::seconds window);

    // True when another event under this key would go over the limit.
    bool IsLimited(const std::string& key, Clock::time_point now = Clock::now());
    void Record(const std::string& key, Clock::time_point now = Clock::now());
    void Forget(const std::string& key);
    // Seconds until the oldest counted event leaves the window.
    int SecondsUntilFree(const std::string& key, Clock::time_point now = Clock::now());

private:
    void Prune(std::deque<Clock::time_point>& events, Clock::time_point now) const;
    void PruneAll(Clock::time_point now);

    int m_MaxEvents;
    std::chrono::seconds m_Window;
    std::mutex m_Mutex;
    std::unordered_map<std::string, std::deque<Clock::time_point>> m_Events;
};

}  // namespace server
