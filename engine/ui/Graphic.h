#pragma once

#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

// Something the renderer draws inside its object's UIRect.
class Graphic : public Component {
public:
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};  // RGBA, 0..1
    // Whether pointer input stops here (and does not reach what lies below or the game).
    bool raycastTarget = true;
};

}  // namespace engine
