#include "game/Characters/CharacterPose.h"

#include <cmath>
#include <numbers>

#include "game/content/ModelBuilder.h"

namespace game {

void CharacterPose::OnUpdate() {
    engine::Animator* graph = animator.Get();
    if (!graph) return;
    Apply(graph->currentStateName(), graph->normalizedTime());
}

void CharacterPose::Apply(const std::string& state, float normalizedTime) {
    const content::PoseDesc* pose = nullptr;
    for (const auto& candidate : poses)
        if (candidate.state == state) pose = &candidate;
    m_Shown = pose ? state : std::string();

    // Legs and arms swing in opposite phase, one stride per cycle of the state.
    const float swing = pose ? pose->swing * std::sin(normalizedTime * 2.0f * std::numbers::pi_v<float>) : 0.0f;
    for (auto& [name, part] : parts) {
        engine::GameObject* node = part.node.Get();
        if (!node) continue;
        glm::vec3 rotation(0.0f);
        glm::vec3 offset(0.0f);
        if (pose) {
            if (auto found = pose->parts.find(name); found != pose->parts.end()) {
                rotation = found->second.rotation;
                offset = found->second.offset;
            }
        }
        if (name == "LegL" || name == "ArmR") rotation.x += swing;
        if (name == "LegR" || name == "ArmL") rotation.x -= swing;
        node->transform().SetLocalPositionAndRotation(part.restPosition + offset,
                                                      content::ModelBuilder::EulerDegrees(rotation));
    }
}

}  // namespace game
