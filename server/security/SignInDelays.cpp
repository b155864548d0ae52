#include "server/security/SignInDelays.h"

#include <algorithm>
#include <vector>

#include "server/security/KeyDigest.h"

namespace server {

SignInDelays::SignInDelays(Settings settings) : m_Settings(settings) {
    m_Settings.maxKeys = std::max<size_t>(1, m_Settings.maxKeys);
}

TimeMs SignInDelays::DelayAfter(int failuresOverFree) const {
    const TimeMs longest = m_Settings.longestDelay.count();
    TimeMs delay = m_Settings.firstDelay.count();
    for (int i = 1; i < failuresOverFree && delay < longest; ++i) delay *= 2;
    return std::min(delay, longest);
}

void SignInDelays::MakeRoom(TimeMs now) {
    const TimeMs forget = m_Settings.forgetAfter.count();
    std::erase_if(m_Entries, [&](const auto& entry) {
        return now - entry.second.lastAttempt >= forget && now >= entry.second.waitUntil;
    });
    if (m_Entries.size() < m_Settings.maxKeys) return;
    // All in use: the tenth whose wait ends first goes.
    std::vector<std::pair<TimeMs, const std::string*>> byWait;
    byWait.reserve(m_Entries.size());
    for (const auto& [key, entry] : m_Entries) byWait.emplace_back(entry.waitUntil, &key);
    const size_t drop = std::max<size_t>(1, byWait.size() / 10);
    std::nth_element(byWait.begin(), byWait.begin() + static_cast<long>(drop - 1), byWait.end());
    std::vector<std::string> victims;
    for (size_t i = 0; i < drop; ++i) victims.push_back(*byWait[i].second);
    for (const auto& key : victims) m_Entries.erase(key);
}

std::optional<int> SignInDelays::BeginAttempt(std::string_view username, TimeMs now) {
    if (m_Settings.freeFailures <= 0) return std::nullopt;
    const std::string digest = KeyDigest::Of(username);
    std::lock_guard lock(m_Mutex);
    auto found = m_Entries.find(digest);
    if (found == m_Entries.end()) {
        if (m_Entries.size() >= m_Settings.maxKeys) MakeRoom(now);
        found = m_Entries.emplace(digest, Entry{}).first;
    }
    Entry& entry = found->second;
    if (now < entry.waitUntil) return std::max<int>(1, static_cast<int>((entry.waitUntil - now + 999) / 1000));
    if (entry.failures > 0 && now - entry.lastAttempt >= m_Settings.forgetAfter.count()) entry = Entry{};
    ++entry.failures;
    entry.lastAttempt = now;
    if (entry.failures >= m_Settings.freeFailures)
        entry.waitUntil = now + DelayAfter(entry.failures - m_Settings.freeFailures + 1);
    return std::nullopt;
}

void SignInDelays::Succeeded(std::string_view username) {
    const std::string digest = KeyDigest::Of(username);
    std::lock_guard lock(m_Mutex);
    m_Entries.erase(digest);
}

size_t SignInDelays::trackedKeys() const {
    std::lock_guard lock(m_Mutex);
    return m_Entries.size();
}

}  // namespace server
