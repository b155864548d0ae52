#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/storage/Records.h"

namespace server {

class Storage;

// Slows guessing at one username down without locking its owner out: the first
// `freeFailures` failed sign-ins cost nothing, then each further attempt has to wait,
// `firstDelay` after the last free one, twice as long after each failure more, up to
// `longestDelay`. A success, or `forgetAfter` without attempts, clears the count.
//
// An attempt counts as a failure from the moment it is let through (a success takes it
// back), so guesses sent at the same time cannot all pass before the first is counted.
// Usernames are kept as 16-byte digests in a table of at most `maxKeys`, or, over a storage
// several servers share (ShareThrough), in that storage, so that guesses spread over the
// servers count together.
class SignInDelays {
public:
    struct Settings {
        int freeFailures = 10;  // 0 turns the delays off
        std::chrono::milliseconds firstDelay{1000};
        std::chrono::milliseconds longestDelay{5 * 60 * 1000};
        std::chrono::milliseconds forgetAfter{15 * 60 * 1000};
        size_t maxKeys = 100000;
    };

    explicit SignInDelays(Settings settings);

    // Lets an attempt at the username through (nothing) and counts it, or gives the whole
    // seconds (at least 1) to wait before the next one may go.
    std::optional<int> BeginAttempt(std::string_view username, TimeMs now);
    // The attempt found the right password: the username starts afresh.
    void Succeeded(std::string_view username);

    // Keeps the counts in `storage` under `name` from now on, for every server on it.
    void ShareThrough(Storage& storage, std::string name);

    size_t trackedKeys() const;

private:
    struct Entry {
        int failures = 0;
        TimeMs lastAttempt = 0;
        TimeMs waitUntil = 0;
    };
    TimeMs DelayAfter(int failuresOverFree) const;
    std::optional<int> BeginOn(Entry& entry, TimeMs now) const;
    void MakeRoom(TimeMs now);

    Settings m_Settings;
    mutable std::mutex m_Mutex;
    std::unordered_map<std::string, Entry> m_Entries;  // by KeyDigest
    Storage* m_Shared = nullptr;  // where the counts live when servers share them
    std::string m_SharedName;
    std::atomic<unsigned> m_SharedChanges{0};
};

}  // namespace server
