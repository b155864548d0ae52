#include "game/Missions/BarrierJumpMission.h"

namespace game {

namespace {
constexpr float k_Targets[] = {20, 50, 75, 100};
}

void BarrierJumpMission::Created() { DrawTargetAndReward(k_Targets, true); }

std::string BarrierJumpMission::GetMissionDesc() const {
    return "Jump over " + std::to_string(static_cast<int>(max)) + " barriers";
}

void BarrierJumpMission::RunStart(TrackManager&) {
    m_Previous.Reset();
    m_PreviousPlacement = 0;
    m_Hits.assign(k_HitColliderCount, OverlapHit{});
}

void BarrierJumpMission::Update(TrackManager& manager) {
    if (!manager.isJumping()) return;
    // A mission drawn in the middle of a run has had no run start yet.
    if (m_Hits.empty()) m_Hits.assign(k_HitColliderCount, OverlapHit{});

    // The space right below the runner's root, a little narrower than the runner.
    glm::vec3 size = manager.runnerColliderSize() + k_CharacterColliderSizeOffset;
    glm::vec3 center = manager.runnerRootPosition() - glm::vec3(0.0f, size.y * 0.5f, 0.0f);
    int count = manager.OverlapBox(center, size * 0.5f, m_Hits);

    for (int i = 0; i < count; ++i) {
        const OverlapHit& hit = m_Hits[i];
        if (!hit.obstacle || !hit.isAllLaneObstacle) continue;
        // The same barrier stays under the runner for several frames; it counts once. Its copy
        // may come round again later on a segment laid anew, and then it is another barrier.
        if (hit.obstacle != m_Previous || hit.placement != m_PreviousPlacement) progress += 1.0f;
        m_Previous = hit.obstacle;
        m_PreviousPlacement = hit.placement;
    }
}

}  // namespace game
