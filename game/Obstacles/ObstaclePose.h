#pragma once

#include "engine/animation/Animator.h"
#include "engine/animation/SimpleAnimation.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

// Poses an obstacle's model from its animations: the patroller waddles while it walks and
// rolls over when hit, the missile spins in flight and noses down when hit, and a prop whose
// impact clip plays tips over away from the runner.
class ObstaclePose : public engine::Component {
public:
    engine::Handle<engine::GameObject> model;          // the node holding the obstacle's shapes
    engine::Handle<engine::Animator> animator;         // optional
    engine::Handle<engine::SimpleAnimation> impact;    // optional; its clip tips the model over

    static constexpr float k_TipOverDegrees = 80.0f;

    // Poses the model for the animations as they stand now.
    void Apply();
    // The model back in the pose it was built with.
    void Stand();

protected:
    void OnUpdate() override { Apply(); }
};

}  // namespace game
