/*
 * Keeps the highest multiplier seen since the run started as the progress.
 */
#include "game/Missions/MultiplierMission.h"

#include "game/Tracks/TrackManager.h"

namespace game {

namespace {
constexpr float k_Targets[] = {3, 5, 8, 10};
}

void MultiplierMission::Created() { DrawTargetAndReward(k_Targets, true); }

std::string MultiplierMission::GetMissionDesc() const {
    return "Reach a x" + std::to_string(static_cast<int>(max)) + " multiplier";
}

void MultiplierMission::RunStart(TrackManager&) { progress = 0.0f; }

void MultiplierMission::Update(TrackManager& manager) {
    float multiplier = static_cast<float>(manager.multiplier());
    // A falling multiplier takes nothing back: after 3, 5, 2 the progress is still 5.
    if (multiplier > progress) progress = multiplier;
}

}  // namespace game
