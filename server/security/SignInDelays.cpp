/*
 * Tracks for each username the attempts let through, the time of the last one and the time before
 * which the next is refused. BeginAttempt loads an entry from m_Entries under m_Mutex, or from the
 * shared storage, and BeginOn applies the same rules to either. The caller reports a right
 * password through Succeeded; without that call the attempt stays counted as a failure.
 */
#include "server/security/SignInDelays.h"

#include <algorithm>
#include <vector>

#include "server/security/KeyDigest.h"
#include "server/storage/Storage.h"

namespace server {

SignInDelays::SignInDelays(Settings settings) : m_Settings(settings) {
    m_Settings.maxKeys = std::max<size_t>(1, m_Settings.maxKeys);
}

// With the default settings 1 gives 1000 ms, 2 gives 2000 and 9 gives 256000; 10 would give 512000
// and is cut to 300000. Doubling stops once the longest delay is reached, so a large count cannot
// overflow.
TimeMs SignInDelays::DelayAfter(int failuresOverFree) const {
    const TimeMs longest = m_Settings.longestDelay.count();
    TimeMs delay = m_Settings.firstDelay.count();
    for (int i = 1; i < failuresOverFree && delay < longest; ++i) delay *= 2;
    return std::min(delay, longest);
}

// Call this before other threads use the object: no lock is taken here. The storage must outlive
// its use, and counts already in memory stay behind.
void SignInDelays::ShareThrough(Storage& storage, std::string name) {
    m_Shared = &storage;
    m_SharedName = std::move(name);
}

std::optional<int> SignInDelays::BeginOn(Entry& entry, TimeMs now) const {
    // A refused attempt leaves the entry as it is, so retrying early does not lengthen the wait.
    // Rounded up: 1001 ms left gives 2 s.
    if (now < entry.waitUntil) return std::max<int>(1, static_cast<int>((entry.waitUntil - now + 999) / 1000));
    if (entry.failures > 0 && now - entry.lastAttempt >= m_Settings.forgetAfter.count()) entry = Entry{};
    ++entry.failures;
    entry.lastAttempt = now;
    // With 10 free failures, the tenth attempt still passes but sets a wait of firstDelay for the
    // eleventh.
    if (entry.failures >= m_Settings.freeFailures)
        entry.waitUntil = now + DelayAfter(entry.failures - m_Settings.freeFailures + 1);
    return std::nullopt;
}

void SignInDelays::MakeRoom(TimeMs now) {
    const TimeMs forget = m_Settings.forgetAfter.count();
    // Both conditions are needed, since settings may allow a wait longer than forgetAfter, and a
    // running wait must not be cut short here.
    std::erase_if(m_Entries, [&](const auto& entry) {
        return now - entry.second.lastAttempt >= forget && now >= entry.second.waitUntil;
    });
    if (m_Entries.size() < m_Settings.maxKeys) return;
    // All in use: the tenth whose wait ends first goes.
    std::vector<std::pair<TimeMs, const std::string*>> byWait;
    byWait.reserve(m_Entries.size());
    // Entries still within their free failures have a waitUntil of 0, so they sort ahead of those
    // with a wait.
    for (const auto& [key, entry] : m_Entries) byWait.emplace_back(entry.waitUntil, &key);
    const size_t drop = std::max<size_t>(1, byWait.size() / 10);
    std::nth_element(byWait.begin(), byWait.begin() + static_cast<long>(drop - 1), byWait.end());
    std::vector<std::string> victims;
    for (size_t i = 0; i < drop; ++i) victims.push_back(*byWait[i].second);
    for (const auto& key : victims) m_Entries.erase(key);
}

std::optional<int> SignInDelays::BeginAttempt(std::string_view username, TimeMs now) {
    if (m_Settings.freeFailures <= 0) return std::nullopt;
    if (m_Shared) {
        std::optional<int> wait;
        m_Shared->ChangeLimit(m_SharedName, KeyDigest::Shared(username), [&](const std::optional<LimitRecord>& stored) {
            // The shared record holds the failure count as its value, the last attempt as its
            // update time and the end of the wait as `until`.
            Entry entry = stored ? Entry{static_cast<int>(stored->value), stored->updatedAt, stored->until} : Entry{};
            wait = BeginOn(entry, now);
            return std::optional<LimitRecord>(
                LimitRecord{static_cast<double>(entry.failures), entry.lastAttempt, entry.waitUntil});
        });
        // Now and then, the usernames forgotten by now leave the table.
        constexpr unsigned k_PruneEvery = 1024;
        if (++m_SharedChanges % k_PruneEvery == 0)
            m_Shared->DeleteIdleLimits(m_SharedName, now - std::max(m_Settings.forgetAfter, m_Settings.longestDelay).count());
        return wait;
    }
    const std::string digest = KeyDigest::Of(username);
    std::lock_guard lock(m_Mutex);
    auto found = m_Entries.find(digest);
    if (found == m_Entries.end()) {
        if (m_Entries.size() >= m_Settings.maxKeys) MakeRoom(now);
        found = m_Entries.emplace(digest, Entry{}).first;
    }
    return BeginOn(found->second, now);
}

void SignInDelays::Succeeded(std::string_view username) {
    if (m_Shared) {
        if (m_Settings.freeFailures <= 0) return;
        // An empty result stands for no record, from which BeginAttempt starts with a fresh Entry.
        m_Shared->ChangeLimit(m_SharedName, KeyDigest::Shared(username),
                              [](const std::optional<LimitRecord>&) { return std::optional<LimitRecord>(); });
        return;
    }
    const std::string digest = KeyDigest::Of(username);
    std::lock_guard lock(m_Mutex);
    m_Entries.erase(digest);
}

size_t SignInDelays::trackedKeys() const {
    std::lock_guard lock(m_Mutex);
    return m_Entries.size();
}

}  // namespace server
