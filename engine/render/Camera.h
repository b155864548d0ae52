#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// A perspective camera looking along its transform's forward axis (+z), with +y up.
// Cameras draw in order of `depth`; each draws only the layers of its culling mask.
class Camera : public Component {
public:
    enum class ClearFlags {
        SolidColor,  // clear to backgroundColor
        Skybox,      // clear to the scene's sky colour (RenderSettings)
        DepthOnly,   // keep what earlier cameras drew (an overlay camera)
    };

    using ListedAs = Camera;  // world.Components<Camera>() lists the live ones

    Camera() = default;

    float fieldOfView = 60.0f;  // vertical, in degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    uint32_t cullingMask = ~0u;  // bit n: layer n is drawn
    ClearFlags clearFlags = ClearFlags::SolidColor;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    float depth = 0.0f;  // lower draws first
    glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height as fractions of the screen

    // The main camera: the first live camera flagged as main in the current world.
    static Camera* main();
    bool isMain() const { return m_IsMain; }
    void SetMain(bool isMain) { m_IsMain = isMain; }

    bool SeesLayer(int layer) const { return (cullingMask >> (layer & 31)) & 1u; }
    static uint32_t LayerBit(int layer) { return 1u << (layer & 31); }

    // World to view space. View space is right-handed for OpenGL (the camera looks down -z).
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;

private:
    bool m_IsMain = false;
};

}  // namespace engine
