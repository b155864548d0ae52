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
    if (pose ? m_Shown != state : !m_Shown.empty()) m_Shown = pose ? state : std::string();

    // The parts' places in this pose, worked out once per pose rather than every frame.
    if (pose != m_TargetsPose || m_Targets.size() != parts.size() || m_TargetsPoseCount != poses.size()) {
        m_TargetsPose = pose;
        m_TargetsPoseCount = poses.size();
        m_Targets.clear();
        for (auto& [name, part] : parts) {
            Target target;
            target.node = part.node;
            target.position = part.restPosition;
            if (pose) {
                if (auto found = pose->parts.find(name); found != pose->parts.end()) {
                    target.rotation = found->second.rotation;
                    target.position += found->second.offset;
                }
            }
            if (name == "LegL" || name == "ArmR") target.swing = 1.0f;
            if (name == "LegR" || name == "ArmL") target.swing = -1.0f;
            target.still = content::ModelBuilder::EulerDegrees(target.rotation);
            target.stillAsKept = glm::normalize(target.still);  // what the transform keeps of it
            m_Targets.push_back(target);
        }
    }

    // Legs and arms swing in opposite phase, one stride per cycle of the state; the other
    // parts are put back only when something moved them.
    const float swing = pose ? pose->swing * std::sin(normalizedTime * 2.0f * std::numbers::pi_v<float>) : 0.0f;
    for (const Target& target : m_Targets) {
        engine::GameObject* node = target.node.Get();
        if (!node) continue;
        engine::Transform& placement = node->transform();
        if (target.swing == 0.0f) {
            if (placement.localPosition() != target.position || placement.localRotation() != target.stillAsKept)
                placement.SetLocalPositionAndRotation(target.position, target.still);
            continue;
        }
        glm::vec3 rotation = target.rotation;
        rotation.x += target.swing * swing;
        placement.SetLocalPositionAndRotation(target.position, content::ModelBuilder::EulerDegrees(rotation));
    }
}

}  // namespace game
