/*
 * Makes mission objects by kind and draws their goals. A new mission has a target of 0, so Created
 * must run before isComplete divides by it; each kind's Created passes its own target table to
 * DrawTargetAndReward.
 */
#include "game/Missions/MissionBase.h"

#include "engine/core/Random.h"
#include "game/Missions/BarrierJumpMission.h"
#include "game/Missions/MultiplierMission.h"
#include "game/Missions/PickupMission.h"
#include "game/Missions/SingleRunMission.h"
#include "game/Missions/SlidingMission.h"

namespace game {

std::shared_ptr<MissionBase> MissionBase::GetNewMissionFromType(MissionType type) {
    switch (type) {
        case MissionType::SINGLE_RUN: return std::make_shared<SingleRunMission>();
        case MissionType::PICKUP: return std::make_shared<PickupMission>();
        case MissionType::OBSTACLE_JUMP: return std::make_shared<BarrierJumpMission>();
        case MissionType::SLIDING: return std::make_shared<SlidingMission>();
        case MissionType::MULTIPLIER: return std::make_shared<MultiplierMission>();
        default: return nullptr;
    }
}

void MissionBase::DrawTargetAndReward(std::span<const float> targets, bool rewardFollowsTarget) {
    int place = engine::Random::Range(0, static_cast<int>(targets.size()));
    max = targets[place];
    // The upper bound is exclusive. Tied, {3, 5, 8, 10} with place 2 gives target 8 and reward 3;
    // a longer table would pay more than 4.
    reward = rewardFollowsTarget ? place + 1 : engine::Random::Range(1, 5);
    progress = 0.0f;
}

}  // namespace game
