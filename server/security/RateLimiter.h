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

// A token bucket per key (an address, a player): `capacity` units at once, then the bucket
// refills so that `capacity` more are available after each `period`. Checking and taking
// is one step under one lock, so requests that arrive together cannot pass the limit.
// Keys are kept as 16-byte digests and the table holds at most `maxKeys` of them; a full
// table first drops the buckets that have refilled (they mean nothing any more), then the
// one used least recently. Held in memory: a restart forgets the counts, which only ever
// favours the client. Over a storage several servers share, the buckets live there instead
// (ShareThrough), so that a client spreading its requests over the servers gets no more.
class RateLimiter {
public:
    RateLimiter(double capacity, std::chrono::milliseconds period, size_t maxKeys = 100000);

    // Takes `amount` units from the key's bucket; nothing, when there were enough, or the
    // whole seconds (at least 1) until there will be, when there were not (and then nothing
    // is taken). A capacity of 0 or less turns the limit off.
    std::optional<int> Take(std::string_view key, TimeMs now, double amount = 1);

    // Gives back what a Take took, when the request was refused for another reason.
    void Refund(std::string_view key, double amount);

    // Keeps the buckets in `storage` under `name` from now on, for every server on it.
    void ShareThrough(Storage& storage, std::string name);

    size_t trackedKeys() const;
    double capacity() const { return m_Capacity; }

private:
    struct Bucket {
        double tokens = 0;
        TimeMs updatedAt = 0;
    };
    void Refill(Bucket& bucket, TimeMs now) const;
    std::optional<int> TakeFrom(Bucket& bucket, TimeMs now, double amount) const;
    void PruneShared(TimeMs now);
    void MakeRoom(TimeMs now);

    double m_Capacity;
    double m_PerMs;  // units the bucket regains per millisecond
    size_t m_MaxKeys;
    mutable std::mutex m_Mutex;
    std::unordered_map<std::string, Bucket> m_Buckets;  // by KeyDigest
    std::chrono::milliseconds m_Period;
    Storage* m_Shared = nullptr;  // where the buckets live when servers share them
    std::string m_SharedName;
    std::atomic<unsigned> m_SharedChanges{0};
};

}  // namespace server
