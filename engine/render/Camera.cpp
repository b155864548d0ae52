/*
 * Finds the current world's main camera and computes view and projection matrices from a camera's
 * transform and lens fields. Nothing is cached, so each call reflects the latest values.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Camera* Camera::main() {
    if (!World::HasCurrent()) return nullptr;
    Camera* best = nullptr;
    // If several cameras are flagged, the lowest slot index wins, whatever order the list yields.
    for (Camera* camera : World::Current().Components<Camera>())
        if (camera->isMain() && (!best || camera->slotIndex() < best->slotIndex())) best = camera;
    return best;
}

glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    const glm::mat4 rigid = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    // The scene is left-handed (+z forward); mirroring z gives OpenGL's right-handed view space.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(rigid);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    const float nearPlane = std::max(nearClipPlane, 1e-3f);
    // Equal planes would divide by zero in the projection: near 0 and far 0 become 0.001 and
    // 0.001001.
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), std::max(aspect, 1e-3f), nearPlane, farPlane);
}

}  // namespace engine
