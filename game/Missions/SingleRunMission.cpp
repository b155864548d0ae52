/*
 * Mirrors the current run's distance into the progress, so runs never add up: 400 m and then 300 m
 * leaves 300, short of a 500 m target.
 */
#include "game/Missions/SingleRunMission.h"

#include "game/Tracks/TrackManager.h"

namespace game {

namespace {
constexpr float k_Targets[] = {500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000};
}

void SingleRunMission::Created() { DrawTargetAndReward(k_Targets, false); }

std::string SingleRunMission::GetMissionDesc() const {
    return "Run " + std::to_string(static_cast<int>(max)) + "m in a single run";
}

void SingleRunMission::RunStart(TrackManager&) { progress = 0.0f; }

void SingleRunMission::Update(TrackManager& manager) { progress = manager.worldDistance(); }

}  // namespace game
