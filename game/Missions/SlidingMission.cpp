/*
 * Sums the distance covered between updates while the runner slides, keeping the progress across
 * runs.
 */
#include "game/Missions/SlidingMission.h"

#include "game/Tracks/TrackManager.h"

namespace game {

namespace {
constexpr float k_Targets[] = {20, 30, 75, 150, 180, 210, 240, 270, 300, 330, 360, 390};
}

void SlidingMission::Created() { DrawTargetAndReward(k_Targets, false); }

std::string SlidingMission::GetMissionDesc() const {
    return "Slide for " + std::to_string(static_cast<int>(max)) + "m";
}

void SlidingMission::RunStart(TrackManager& manager) { m_PreviousWorldDist = manager.worldDistance(); }

void SlidingMission::Update(TrackManager& manager) {
    float distance = manager.worldDistance();
    if (manager.isSliding()) progress += distance - m_PreviousWorldDist;
    // Moves on even when not sliding; otherwise the first sliding update would also count the
    // metres run before it.
    m_PreviousWorldDist = distance;
}

}  // namespace game
