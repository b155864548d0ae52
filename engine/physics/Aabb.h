#pragma once

#include <glm/glm.hpp>

namespace engine {

// An axis-aligned box in world space. Touching boxes count as overlapping, so that a query
// and the broad phase agree on what the narrow phase sees.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    static Aabb FromCenterHalfExtents(const glm::vec3& center, const glm::vec3& halfExtents) {
        return {center - halfExtents, center + halfExtents};
    }

    bool Overlaps(const Aabb& other) const {
        return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y && other.min.y <= max.y &&
               min.z <= other.max.z && other.min.z <= max.z;
    }
    bool Contains(const Aabb& inner) const {
        return min.x <= inner.min.x && min.y <= inner.min.y && min.z <= inner.min.z && inner.max.x <= max.x &&
               inner.max.y <= max.y && inner.max.z <= max.z;
    }
    Aabb Union(const Aabb& other) const { return {glm::min(min, other.min), glm::max(max, other.max)}; }
    Aabb Expanded(float margin) const { return {min - glm::vec3(margin), max + glm::vec3(margin)}; }
    // Half the surface area: the cost the tree minimises when it picks where a leaf goes.
    float halfArea() const {
        glm::vec3 d = max - min;
        return d.x * d.y + d.y * d.z + d.z * d.x;
    }
    glm::vec3 center() const { return (min + max) * 0.5f; }
};

}  // namespace engine
