#pragma once

#include "engine/core/Component.h"

namespace game {

// The base of every obstacle kind, on an object whose colliders lie on the obstacle layer.
// The run's box queries read from it whether the obstacle is a barrier across all three lanes,
// the only kind a barrier-jump mission counts.
class Obstacle : public engine::Component {
public:
    virtual bool spansAllLanes() const { return false; }
};

}  // namespace game
