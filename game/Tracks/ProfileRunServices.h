#pragma once

#include "game/Tracks/RunServices.h"

namespace platform {
class AnalyticsService;
}

namespace game {

// The run's services in the game: the profile singleton (worn accessories, level, missions,
// power-up stock) and the analytics client. Without a profile the run wears nothing and
// counts no level; without an analytics client no event goes out.
class ProfileRunServices : public RunServices {
public:
    explicit ProfileRunServices(platform::AnalyticsService* analytics = nullptr) : m_Analytics(analytics) {}

    int usedHeadAccessory() const override;
    int usedNeckAccessory() const override;
    int usedHandAccessory() const override;
    int rank() const override;
    void RaiseRank() override;
    void StartRunMissions(TrackManager& manager) override;
    void UpdateMissions(TrackManager& manager) override;
    void ReportGameStart(const std::map<std::string, std::string>& parameters) override;
    void ReportLevelUp(int rank) override;
    void UpdateVolumes(float speedRatio) override;
    void AddConsumable(ConsumableType type) override;

private:
    platform::AnalyticsService* m_Analytics;
};

}  // namespace game
