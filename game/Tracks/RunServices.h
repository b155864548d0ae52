#pragma once

#include <memory>

#include "game/Consumable/ConsumableType.h"
#include "game/GameManager/IAnalytics.h"

namespace game {

class TrackManager;
struct BestRun;

// What the run's world reads and writes outside the track: the player's profile, the
// missions, analytics and the music. The game connects it to the profile singleton and its
// services; headless runs and tests give their own.
class RunServices {
public:
    virtual ~RunServices() = default;

    // Worn accessory indices of the profile (-1: none in that group).
    virtual int usedHeadAccessory() const = 0;
    virtual int usedNeckAccessory() const = 0;
    virtual int usedHandAccessory() const = 0;

    // The player's level; RaiseRank adds one and saves the profile.
    virtual int rank() const = 0;
    virtual void RaiseRank() = 0;

    virtual void StartRunMissions(TrackManager& manager) = 0;
    virtual void UpdateMissions(TrackManager& manager) = 0;

    // Where the run's analytics events go (game start, level-up); null: nowhere.
    virtual IAnalytics* analytics() = 0;

    // Music follows the speed (0 at minimum speed, 1 at maximum).
    virtual void UpdateVolumes(float speedRatio) = 0;

    // A power-up carried into the run and not used goes back into the player's stock.
    virtual void AddConsumable(ConsumableType type) = 0;

    // Pickups are credited the moment the runner touches them: one ordinary pickup to the
    // profile's coins, one premium pickup to its premium.
    virtual void CreditCoin() = 0;
    virtual void CreditPremium() = 0;
    // The diamond board's value goes up by one with every ordinary pickup; the leaderboard
    // client keeps it.
    virtual void RaiseDiamondBoardScore() = 0;

    // The player's best run, which a race runs against; null when none is kept.
    virtual std::shared_ptr<const BestRun> bestRun() const { return nullptr; }
    // A finished run: kept as the best run (and saved) only when it beats the one kept.
    // Whether it was kept.
    virtual bool OfferBestRun(std::shared_ptr<const BestRun> run) {
        (void)run;
        return false;
    }
    // Whether a race shows the ghost of the best run (a setting; on unless turned off).
    virtual bool showGhost() const { return true; }
};

}  // namespace game
