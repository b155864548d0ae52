/*
 * Turns the animator's state name and normalized time into a local offset and rotation for the
 * model node, computed afresh on each call so nothing builds up between frames. The state picks
 * the base pose, and a playing impact clip adds its tilt on top.
 */
#include "game/Obstacles/ObstaclePose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/content/ModelBuilder.h"

namespace game {

namespace {

constexpr float k_TwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float k_StepsPerPatrol = 6.0f;  // waddles in one loop of the walk

}  // namespace

void ObstaclePose::Stand() {
    if (engine::GameObject* node = model.Get())
        node->transform().SetLocalPositionAndRotation(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void ObstaclePose::Apply() {
    engine::GameObject* node = model.Get();
    if (!node) return;
    const engine::SimpleAnimation* clip = impact.Get();
    // An empty clip name counts as no impact. Without an animator the node is then left untouched,
    // so a tipped prop is put upright by Stand, not here.
    const bool tipping = clip && !clip->currentClipName().empty();
    const engine::Animator* graph = animator.Get();
    // A standing prop keeps the pose it was built with.
    if (!graph && !tipping) return;

    glm::vec3 offset(0.0f);
    glm::vec3 degrees(0.0f);
    if (graph) {
        const std::string& state = graph->currentStateName();
        const float t = graph->normalizedTime();
        const float once = std::clamp(t, 0.0f, 1.0f);
        if (state == "Walk") {
            // Unclamped time keeps the waddle repeating; at t = 1/24 the sine peaks, giving 10
            // degrees of lean and 0.05 of lift.
            const float step = std::sin(t * k_TwoPi * k_StepsPerPatrol);
            offset.y = 0.05f * std::fabs(step);
            degrees.z = 10.0f * step;
        } else if (state == "Dead") {
            degrees.z = 180.0f * once;  // belly up, lifted so that it rolls over on the road
            offset.y = 0.5f * once;
        } else if (state == "Flying") {
            // Only the fraction counts: t = 2.25 gives 90 degrees.
            degrees.z = 360.0f * (t - std::floor(t));
        } else if (state == "Death") {
            degrees.x = 60.0f * once;
            offset.y = -0.5f * once;
        }
    }
    if (tipping) degrees.x += k_TipOverDegrees * clip->normalizedTime();
    node->transform().SetLocalPositionAndRotation(offset, content::ModelBuilder::EulerDegrees(degrees));
}

}  // namespace game
