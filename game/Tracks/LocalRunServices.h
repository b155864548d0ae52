#pragma once

#include <map>
#include <string>

#include "game/Tracks/RunServices.h"

namespace game {

// A profile kept in memory, for headless runs and tests: counts what the run did.
class LocalRunServices : public RunServices {
public:
    int head = -1, neck = -1, hand = -1;
    int playerRank = 0;
    int saves = 0;
    int missionUpdates = 0;
    int runStarts = 0;
    std::map<std::string, std::string> lastGameStart;
    int lastLevelUp = -1;
    float lastSpeedRatio = 0.0f;
    std::map<ConsumableType, int> returnedConsumables;

    int usedHeadAccessory() const override { return head; }
    int usedNeckAccessory() const override { return neck; }
    int usedHandAccessory() const override { return hand; }
    int rank() const override { return playerRank; }
    void RaiseRank() override {
        ++playerRank;
        ++saves;
    }
    void StartRunMissions(TrackManager&) override { ++runStarts; }
    void UpdateMissions(TrackManager&) override { ++missionUpdates; }
    void ReportGameStart(const std::map<std::string, std::string>& parameters) override { lastGameStart = parameters; }
    void ReportLevelUp(int newRank) override { lastLevelUp = newRank; }
    void UpdateVolumes(float speedRatio) override { lastSpeedRatio = speedRatio; }
    void AddConsumable(ConsumableType type) override { ++returnedConsumables[type]; }
};

}  // namespace game
