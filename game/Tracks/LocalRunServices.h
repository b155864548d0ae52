/*
 * Turns the run's calls into counters and stored values that a caller can read back afterwards.
 * One object serves both interfaces, so events sent through analytics() land beside the profile's
 * numbers. The fields are public, so worn accessories, rank or a best run can be set before a run
 * starts. Nothing here resets them between runs.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/Replay/BestRun.h"
#include "game/Tracks/RunServices.h"

namespace game {

// A profile kept in memory, for headless runs and tests: counts what the run did, the
// analytics events included.
class LocalRunServices : public RunServices, public IAnalytics {
public:
    int head = -1, neck = -1, hand = -1;
    int playerRank = 0;
    int saves = 0;
    int missionUpdates = 0;
    int runStarts = 0;
    AnalyticsParameters lastGameStart;
    int lastLevelUp = -1;
    std::vector<AnalyticsParameters> gameOvers;
    std::vector<ItemTransaction> itemsAcquired;
    std::vector<std::string> customEvents;
    float lastSpeedRatio = 0.0f;
    std::map<ConsumableType, int> returnedConsumables;
    int coins = 0;             // the profile's, as the pickups credit it
    int premium = 0;
    int diamondBoardScore = 0;

    int usedHeadAccessory() const override { return head; }
    int usedNeckAccessory() const override { return neck; }
    int usedHandAccessory() const override { return hand; }
    int rank() const override { return playerRank; }
    // Counts a save with each raise, as the interface promises one: from rank 0 and no saves, two
    // calls leave 2 and 2.
    void RaiseRank() override {
        ++playerRank;
        ++saves;
    }
    void StartRunMissions(TrackManager&) override { ++runStarts; }
    void UpdateMissions(TrackManager&) override { ++missionUpdates; }
    // Never null, so a run's analytics branches are taken here.
    IAnalytics* analytics() override { return this; }
    void CustomEvent(const std::string& name, const AnalyticsParameters&) override { customEvents.push_back(name); }
    void GameStarted(const AnalyticsParameters& parameters) override { lastGameStart = parameters; }
    void LevelUp(int newLevel, const AnalyticsParameters&) override { lastLevelUp = newLevel; }
    void GameOver(const AnalyticsParameters& parameters) override { gameOvers.push_back(parameters); }
    void ItemAcquired(const ItemTransaction& item) override { itemsAcquired.push_back(item); }
    void UpdateVolumes(float speedRatio) override { lastSpeedRatio = speedRatio; }
    // A type not yet in the map starts at 0, so its first return makes it 1.
    void AddConsumable(ConsumableType type) override { ++returnedConsumables[type]; }
    void CreditCoin() override { ++coins; }
    void CreditPremium() override { ++premium; }
    void RaiseDiamondBoardScore() override { ++diamondBoardScore; }

    std::shared_ptr<const BestRun> best;  // the best run kept in memory
    int bestRunsOffered = 0;
    bool ghostShown = true;
    std::shared_ptr<const BestRun> bestRun() const override { return best; }
    bool OfferBestRun(std::shared_ptr<const BestRun> run) override {
        // Counted before the test, so null and refused offers count too.
        ++bestRunsOffered;
        // The null check must come first because the run is dereferenced next; with no best run
        // kept, Beats gets null.
        if (!run || !BestRun::Beats(*run, best.get())) return false;
        best = std::move(run);
        return true;
    }
    bool showGhost() const override { return ghostShown; }
};

}  // namespace game
