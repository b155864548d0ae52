#pragma once

#include <optional>
#include <string>

#include "server/ServerConfig.h"
#include "server/security/RateLimiter.h"

namespace server {

// What a client may send to analytics: a batch of bounded size, and events at a bounded
// rate per address and per player (token buckets counted in events). Without it a handful
// of clients that never sign in fill the disk.
class AnalyticsGate {
public:
    AnalyticsGate(const AnalyticsSettings& settings, size_t maxTrackedKeys);
    // Counts in `storage` from now on, together with every server on it.
    void ShareThrough(Storage& storage);

    // Throws ApiError 413 when the batch is over its size, 429 when the address or the
    // player (empty: none) has sent too many events lately; nothing is counted then.
    void Admit(const std::string& address, const std::string& playerId, size_t events, size_t batchBytes, TimeMs now);

private:
    const AnalyticsSettings& m_Settings;
    RateLimiter m_PerAddress;
    RateLimiter m_PerPlayer;
};

}  // namespace server
