/*
 * Holds either a sphere or an oriented box in world space and forwards each test to the matching
 * geometry function. `kind` says which member counts; the other stays default-constructed and is
 * not read.
 */
#pragma once

#include <optional>

#include "engine/physics/Geometry.h"

namespace engine {

// A collider's shape placed in the world: what the narrow phase tests against.
struct ColliderShape {
    enum class Kind { Sphere, Box };

    Kind kind = Kind::Sphere;
    Sphere sphere;
    OrientedBox box;

    static ColliderShape Of(const Sphere& sphere) { return {Kind::Sphere, sphere, {}}; }
    static ColliderShape Of(const OrientedBox& box) { return {Kind::Box, {}, box}; }

    Aabb bounds() const { return kind == Kind::Sphere ? BoundsOf(sphere) : BoundsOf(box); }

    bool Overlaps(const Sphere& other) const {
        return kind == Kind::Sphere ? engine::Overlaps(sphere, other) : engine::Overlaps(other, box);
    }
    bool Overlaps(const OrientedBox& other) const {
        return kind == Kind::Sphere ? engine::Overlaps(sphere, other) : engine::Overlaps(box, other);
    }
    // Picks the overload by the other shape's kind, and that overload then branches on its own. A
    // box tested against a sphere ends in engine::Overlaps(sphere, box), sphere first.
    bool Overlaps(const ColliderShape& other) const {
        return other.kind == Kind::Sphere ? Overlaps(other.sphere) : Overlaps(other.box);
    }
    std::optional<RayHitDistance> Raycast(const Ray& ray, float maxDistance) const {
        return kind == Kind::Sphere ? engine::Raycast(ray, maxDistance, sphere) : engine::Raycast(ray, maxDistance, box);
    }
};

}  // namespace engine
