/*
 * Decides whether a key may spend an amount now, from a token count and the time it was last
 * brought up to date; the refill is worked out only when a bucket is touched. Take finds the
 * bucket in m_Buckets under m_Mutex, or through Storage once ShareThrough was called, and both
 * ways end in TakeFrom. A key without a bucket counts as full, which is why full buckets can be
 * erased.
 */
#include "server/security/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "server/security/KeyDigest.h"
#include "server/storage/Storage.h"

namespace server {

RateLimiter::RateLimiter(double capacity, std::chrono::milliseconds period, size_t maxKeys)
    : m_Capacity(capacity),
      m_PerMs(period.count() > 0 ? capacity / static_cast<double>(period.count()) : capacity),
      m_MaxKeys(std::max<size_t>(1, maxKeys)),
      m_Period(period) {}

// Call this before other threads use the limiter, as the two fields are written without the lock.
// The storage is kept by pointer and must outlive its use here; buckets already in memory are not
// carried over.
void RateLimiter::ShareThrough(Storage& storage, std::string name) {
    m_Shared = &storage;
    m_SharedName = std::move(name);
}

void RateLimiter::PruneShared(TimeMs now) {
    // Now and then, the buckets that have refilled (as good as none) leave the table.
    constexpr unsigned k_PruneEvery = 1024;
    // One period refills even an empty bucket, hence the cutoff.
    if (++m_SharedChanges % k_PruneEvery == 0) m_Shared->DeleteIdleLimits(m_SharedName, now - m_Period.count());
}

std::optional<int> RateLimiter::TakeFrom(Bucket& bucket, TimeMs now, double amount) const {
    Refill(bucket, now);
    if (bucket.tokens >= amount) {
        bucket.tokens -= amount;
        return std::nullopt;
    }
    // Capped because a bucket never holds more than the capacity. With 10 units per 60 s and 0.75
    // left, taking 1 lacks 0.25, which takes 1500 ms to regain and is reported as 2 s.
    const double missing = std::min(amount, m_Capacity) - bucket.tokens;
    const double waitMs = m_PerMs > 0 ? missing / m_PerMs : 0;
    return std::max(1, static_cast<int>(std::ceil(waitMs / 1000.0)));
}

void RateLimiter::Refill(Bucket& bucket, TimeMs now) const {
    // A time at or before the last update changes nothing, so a clock that steps back neither
    // removes tokens nor lets the same span be credited twice.
    if (now > bucket.updatedAt) {
        bucket.tokens = std::min(m_Capacity, bucket.tokens + static_cast<double>(now - bucket.updatedAt) * m_PerMs);
        bucket.updatedAt = now;
    }
}

// The caller holds m_Mutex. At least one bucket is gone afterwards if the table was full, so Take
// can insert without passing m_MaxKeys.
void RateLimiter::MakeRoom(TimeMs now) {
    for (auto it = m_Buckets.begin(); it != m_Buckets.end();) {
        Refill(it->second, now);
        it = it->second.tokens >= m_Capacity ? m_Buckets.erase(it) : std::next(it);
    }
    if (m_Buckets.size() < m_MaxKeys) return;
    // Every bucket is in use (a flood from many keys): the least recent tenth goes, so that
    // this sweep runs once per many new keys rather than for each.
    std::vector<std::pair<TimeMs, const std::string*>> byAge;
    byAge.reserve(m_Buckets.size());
    for (const auto& [key, bucket] : m_Buckets) byAge.emplace_back(bucket.updatedAt, &key);
    const size_t drop = std::max<size_t>(1, byAge.size() / 10);
    std::nth_element(byAge.begin(), byAge.begin() + static_cast<long>(drop - 1), byAge.end());
    // The keys are copied because byAge points into the map, and erasing an entry destroys the key
    // it points to.
    std::vector<std::string> victims;
    for (size_t i = 0; i < drop; ++i) victims.push_back(*byAge[i].second);
    for (const auto& key : victims) m_Buckets.erase(key);
}

std::optional<int> RateLimiter::Take(std::string_view key, TimeMs now, double amount) {
    if (m_Capacity <= 0) return std::nullopt;
    if (m_Shared) {
        std::optional<int> wait;
        // m_Mutex is not taken on this path, so keeping simultaneous changes to one key apart is
        // left to ChangeLimit. The answer comes out through the captured `wait`.
        m_Shared->ChangeLimit(m_SharedName, KeyDigest::Shared(key), [&](const std::optional<LimitRecord>& stored) {
            Bucket bucket = stored ? Bucket{stored->value, stored->updatedAt} : Bucket{m_Capacity, now};
            wait = TakeFrom(bucket, now, amount);
            return std::optional<LimitRecord>(LimitRecord{bucket.tokens, bucket.updatedAt, 0});
        });
        PruneShared(now);
        return wait;
    }
    const std::string digest = KeyDigest::Of(key);
    std::lock_guard lock(m_Mutex);
    auto found = m_Buckets.find(digest);
    if (found == m_Buckets.end()) {
        if (m_Buckets.size() >= m_MaxKeys) MakeRoom(now);
        found = m_Buckets.emplace(digest, Bucket{m_Capacity, now}).first;
    }
    return TakeFrom(found->second, now, amount);
}

// Needs no time: the update time stays as it was, so the refill since then is still credited by
// the next Take. A missing bucket is already full and is not created.
void RateLimiter::Refund(std::string_view key, double amount) {
    if (m_Capacity <= 0) return;
    if (m_Shared) {
        m_Shared->ChangeLimit(m_SharedName, KeyDigest::Shared(key), [&](const std::optional<LimitRecord>& stored) {
            if (!stored) return std::optional<LimitRecord>();
            LimitRecord refunded = *stored;
            refunded.value = std::min(m_Capacity, refunded.value + amount);
            return std::optional<LimitRecord>(refunded);
        });
        return;
    }
    const std::string digest = KeyDigest::Of(key);
    std::lock_guard lock(m_Mutex);
    auto found = m_Buckets.find(digest);
    if (found != m_Buckets.end()) found->second.tokens = std::min(m_Capacity, found->second.tokens + amount);
}

// Counts the table in memory only, not buckets kept in a shared storage.
size_t RateLimiter::trackedKeys() const {
    std::lock_guard lock(m_Mutex);
    return m_Buckets.size();
}

}  // namespace server
