#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Aabb.h"

// World-space shapes and the exact tests between them (the narrow phase). Touching counts as
// overlapping everywhere, matching Aabb.
namespace engine {

struct Sphere {
    glm::vec3 center{0.0f};
    float radius = 0.0f;
};

// A box with orthonormal axes (the columns of `axes`) and half extents along them.
struct OrientedBox {
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f};
    glm::vec3 halfExtents{0.0f};

    static OrientedBox FromRotation(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation) {
        return {center, glm::mat3_cast(rotation), glm::abs(halfExtents)};
    }
    // The box of local centre and half extents placed by a world matrix. Rotation, translation,
    // mirroring and scale along the box's own axes are exact; the shear a parent's
    // non-uniform scale gives a rotated child is approximated by an orthonormalised frame.
    static OrientedBox FromMatrix(const glm::mat4& localToWorld, const glm::vec3& localCenter,
                                  const glm::vec3& localHalfExtents);
};

// A ray with a unit direction.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

struct RayHitDistance {
    float distance = 0.0f;
    glm::vec3 normal{0.0f};
};

Aabb BoundsOf(const Sphere& sphere);
Aabb BoundsOf(const OrientedBox& box);

bool Overlaps(const Sphere& a, const Sphere& b);
bool Overlaps(const Sphere& sphere, const OrientedBox& box);
bool Overlaps(const OrientedBox& a, const OrientedBox& b);

// Where the ray enters the shape within [0, maxDistance]. A ray that starts inside a shape
// does not hit it, so a query from within a collider sees what lies beyond.
std::optional<RayHitDistance> Raycast(const Ray& ray, float maxDistance, const Sphere& sphere);
std::optional<RayHitDistance> Raycast(const Ray& ray, float maxDistance, const OrientedBox& box);
// Whether the ray passes through the box within [0, maxDistance] (the broad phase's test).
bool RayTouches(const Ray& ray, float maxDistance, const Aabb& box);

}  // namespace engine
