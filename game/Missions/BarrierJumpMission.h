#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "game/Missions/MissionBase.h"
#include "game/Tracks/TrackManager.h"

namespace game {

// Jump over barriers that span every lane, over any number of runs.
class BarrierJumpMission : public MissionBase {
public:
    void Created() override;
    MissionType GetMissionType() const override { return MissionType::OBSTACLE_JUMP; }
    std::string GetMissionDesc() const override;
    void RunStart(TrackManager& manager) override;
    void Update(TrackManager& manager) override;

    static constexpr int k_HitColliderCount = 8;

private:
    engine::Handle<engine::Component> m_Previous;  // the last barrier counted
    uint64_t m_PreviousPlacement = 0;              // and which placement of its copy it was
    std::vector<OverlapHit> m_Hits;                // the query's buffer, made at run start
    // Turns the runner's collider box into the space right below it while jumping.
    const glm::vec3 k_CharacterColliderSizeOffset{-0.3f, 2.0f, -0.3f};
};

}  // namespace game
