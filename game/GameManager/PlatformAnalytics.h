/*
 * Adapts the game's analytics interface to the platform's service, which is only forward-declared
 * here so that includers do not pull in its header.
 */
#pragma once

#include "game/GameManager/IAnalytics.h"

namespace platform {
class AnalyticsService;
}

namespace game {

// The game's events, recorded with the platform's analytics client.
class PlatformAnalytics : public IAnalytics {
public:
    explicit PlatformAnalytics(platform::AnalyticsService& service);
    void CustomEvent(const std::string& name, const AnalyticsParameters& parameters) override;
    void GameStarted(const AnalyticsParameters& parameters) override;
    void LevelUp(int newLevel, const AnalyticsParameters& parameters) override;
    void GameOver(const AnalyticsParameters& parameters) override;
    void ItemAcquired(const ItemTransaction& item) override;

private:
    // Held by reference and not owned, so the service must outlive this object.
    platform::AnalyticsService& m_Service;
};

}  // namespace game
