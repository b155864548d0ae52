#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;

// Physics queries against the current world. Disabled colliders and inactive objects are
// never found. The overlap queries write into the caller's buffer and never allocate: they
// fill at most results.size() entries and return how many they wrote.
class Physics {
public:
    static constexpr float k_Infinity = std::numeric_limits<float>::infinity();

    // The nearest collider along the ray within maxDistance. Colliders the ray starts inside
    // are not hit. A zero direction hits nothing.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = k_Infinity,
                        uint32_t layerMask = k_AllLayers, RaycastHit* hit = nullptr,
                        TriggerQuery triggers = TriggerQuery::Include);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = k_Infinity, uint32_t layerMask = k_AllLayers,
                        TriggerQuery triggers = TriggerQuery::Include) {
        return Raycast(origin, direction, maxDistance, layerMask, &hit, triggers);
    }

    // Whether any collider touches the sphere.
    static bool CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask = k_AllLayers,
                            TriggerQuery triggers = TriggerQuery::Include);

    static int OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask, std::span<Collider*> results,
                             TriggerQuery triggers = TriggerQuery::Include);
    static int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                          uint32_t layerMask, std::span<Collider*> results,
                          TriggerQuery triggers = TriggerQuery::Include);

    // Brings the broad phase up to date now; queries do this themselves.
    static void SyncTransforms();
};

}  // namespace engine
