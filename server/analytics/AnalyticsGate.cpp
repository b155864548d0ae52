/*
 * Decides whether a batch of analytics events may come in, by its size and then by two token
 * buckets, one for the address and one for the player. Admit returns quietly or throws. It checks
 * the size before it takes any tokens, then the address, then the player, so only a refusal by the
 * player has tokens to give back.
 */
#include "server/analytics/AnalyticsGate.h"

#include <algorithm>

#include "server/api/ApiError.h"
#include "server/storage/Storage.h"

namespace server {

// Keeps a reference to the settings, so they must outlive the gate.
AnalyticsGate::AnalyticsGate(const AnalyticsSettings& settings, size_t maxTrackedKeys)
    : m_Settings(settings),
      m_PerAddress(settings.eventsPerAddress, settings.period, maxTrackedKeys),
      m_PerPlayer(settings.eventsPerPlayer, settings.period, maxTrackedKeys) {}

void AnalyticsGate::ShareThrough(Storage& storage) {
    m_PerAddress.ShareThrough(storage, "analytics-address");
    m_PerPlayer.ShareThrough(storage, "analytics-player");
}

void AnalyticsGate::Admit(const std::string& address, const std::string& playerId, size_t events, size_t batchBytes,
                          TimeMs now) {
    if (batchBytes > m_Settings.maxBatchBytes)
        throw ApiError(413, "batch_too_large",
                       "A batch of events is larger than " + std::to_string(m_Settings.maxBatchBytes) + " bytes.");
    auto refuse = [](int wait) {
        return ApiError(429, "rate_limited",
                        "Too many events. Please wait " + std::to_string(wait) + " seconds and send them again.");
    };
    // A batch larger than a bucket could never pass; it takes the whole bucket instead.
    auto amount = [&](const RateLimiter& limiter) { return std::min(static_cast<double>(events), limiter.capacity()); };
    if (auto wait = m_PerAddress.Take(address, now, amount(m_PerAddress))) throw refuse(*wait);
    if (playerId.empty()) return;
    if (auto wait = m_PerPlayer.Take(playerId, now, amount(m_PerPlayer))) {
        // Gives back the same capped amount that was taken: with the default 1200, a batch of 2000
        // takes and refunds 1200.
        m_PerAddress.Refund(address, amount(m_PerAddress));  // a refused batch counts nowhere
        throw refuse(*wait);
    }
}

}  // namespace server
