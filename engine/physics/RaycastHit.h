#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

class Collider;

// The nearest collider a ray met. `collider` stays valid until that collider is destroyed
// (at the end of the frame at the earliest): read it now, keep a Handle to keep it longer.
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
};

// Whether a query finds trigger colliders. Pickups are triggers, so the default includes them.
enum class TriggerQuery { Include, Ignore };

// Layer masks are bit sets of the 32 object layers: `1u << 8` is layer 8 alone.
inline constexpr uint32_t k_AllLayers = 0xFFFFFFFFu;

}  // namespace engine
