#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// A directional light shining along its transform's forward axis. The renderer uses the
// first two live lights.
class Light : public Component {
public:
    using ListedAs = Light;  // world.Components<Light>() lists the live ones

    Light() = default;

    glm::vec3 color{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;

    // The direction light travels in, in world space.
    glm::vec3 direction() const;
};

}  // namespace engine
