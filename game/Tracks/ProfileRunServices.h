#pragma once

#include "game/Tracks/RunServices.h"

namespace game {

// The run's services in the game: the profile singleton (worn accessories, level, missions,
// power-up stock, the currencies the pickups pay) and the game's analytics. Without a profile the run wears nothing and
// counts no level; without analytics no event goes out.
class ProfileRunServices : public RunServices {
public:
    explicit ProfileRunServices(IAnalytics* analytics = nullptr) : m_Analytics(analytics) {}

    int usedHeadAccessory() const override;
    int usedNeckAccessory() const override;
    int usedHandAccessory() const override;
    int rank() const override;
    void RaiseRank() override;
    void StartRunMissions(TrackManager& manager) override;
    void UpdateMissions(TrackManager& manager) override;
    IAnalytics* analytics() override { return m_Analytics; }
    void UpdateVolumes(float speedRatio) override;
    void AddConsumable(ConsumableType type) override;
    void CreditCoin() override;
    void CreditPremium() override;
    // The leaderboard client keeps the diamond board's value; without one nothing counts.
    void RaiseDiamondBoardScore() override;
    // The profile's best run and its ghost setting.
    std::shared_ptr<const BestRun> bestRun() const override;
    bool OfferBestRun(std::shared_ptr<const BestRun> run) override;
    bool showGhost() const override;

private:
    IAnalytics* m_Analytics;
};

}  // namespace game
