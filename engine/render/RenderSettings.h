#pragma once

#include <glm/glm.hpp>

#include "engine/core/World.h"

namespace engine {

// The scene's look: fog and ambient light. One per world; the track manager switches fog on
// and sets the theme's fog colour when a run starts.
class RenderSettings : public EngineSystem {
public:
    enum class FogMode { Linear, Exponential, ExponentialSquared };

    explicit RenderSettings(World&) {}

    bool fog = false;
    glm::vec4 fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    FogMode fogMode = FogMode::Linear;
    float fogDensity = 0.01f;         // Exponential modes
    float fogStartDistance = 0.0f;    // Linear mode
    float fogEndDistance = 300.0f;    // Linear mode

    glm::vec3 ambientLight{0.35f, 0.38f, 0.45f};  // added to every lit surface
    glm::vec4 skyColor{0.45f, 0.65f, 0.9f, 1.0f};  // background of cameras that clear to the sky

    // How much fog covers a point at `distance` from the camera: 0 none, 1 only fog.
    float FogAmount(float distance) const;
};

}  // namespace engine
