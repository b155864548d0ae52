/*
 * Works out world bounds, overlaps and ray entry points for spheres and oriented boxes. FromMatrix
 * reduces a placed box to a centre, an orthonormal frame and half extents. The sphere and ray
 * tests then turn their input into that frame, where the box is axis-aligned around the origin.
 * Nothing here keeps state, so calls can come in any order, but the results rely on orthonormal
 * axes and unit ray directions, which are not checked.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Lengths and direction components below this count as zero, which keeps them out of divisions.
constexpr float k_Tiny = 1e-12f;
// Added to the rotation terms of the box-box test so that near-parallel edges, whose cross
// product is almost zero, cannot report a false separation.
constexpr float k_ParallelSlack = 1e-6f;

// The helper axis switches to Y once the input leans 0.9 or more towards X, so the cross product
// is never shorter than about 0.43 and can be normalised.
glm::vec3 AnyPerpendicular(const glm::vec3& unit) {
    glm::vec3 other = std::abs(unit.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(unit, other));
}

}  // namespace

OrientedBox OrientedBox::FromMatrix(const glm::mat4& localToWorld, const glm::vec3& localCenter,
                                    const glm::vec3& localHalfExtents) {
    glm::mat3 linear(localToWorld);
    glm::vec3 lengths(glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2]));

    // Gram-Schmidt on the first two columns; the third follows. A zero scale on an axis
    // leaves a flat box whose frame we still need.
    glm::vec3 a0 = lengths.x > k_Tiny ? linear[0] / lengths.x : glm::vec3(1, 0, 0);
    glm::vec3 a1 = linear[1] - glm::dot(linear[1], a0) * a0;
    float a1Length = glm::length(a1);
    // The limit is relative to the column's own length: if the second column is parallel to the
    // first, only rounding noise is left, and normalising that would give a random axis.
    a1 = a1Length > 0.0f && a1Length > 1e-6f * lengths.y ? a1 / a1Length : AnyPerpendicular(a0);
    glm::vec3 a2 = glm::cross(a0, a1);

    OrientedBox box;
    box.center = glm::vec3(localToWorld * glm::vec4(localCenter, 1.0f));
    box.axes = glm::mat3(a0, a1, a2);
    // The scale goes into the extents because the axes are unit length: a half extent of 0.5 under
    // a scale of 2 becomes 1, and a zero scale gives 0.
    box.halfExtents = lengths * glm::abs(localHalfExtents);
    return box;
}

Aabb BoundsOf(const Sphere& sphere) { return Aabb::FromCenterHalfExtents(sphere.center, glm::vec3(sphere.radius)); }

Aabb BoundsOf(const OrientedBox& box) {
    const glm::mat3& a = box.axes;
    const glm::vec3& e = box.halfExtents;
    // Each world axis sums how far the three box axes reach along it. A unit half-extent box
    // turned 45 degrees about Z gets about 1.41 in X and Y and 1 in Z.
    glm::vec3 half = glm::abs(a[0]) * e.x + glm::abs(a[1]) * e.y + glm::abs(a[2]) * e.z;
    return Aabb::FromCenterHalfExtents(box.center, half);
}

bool Overlaps(const Sphere& a, const Sphere& b) {
    glm::vec3 d = a.center - b.center;
    float reach = a.radius + b.radius;
    return glm::dot(d, d) <= reach * reach;
}

bool Overlaps(const Sphere& sphere, const OrientedBox& box) {
    glm::vec3 local = glm::transpose(box.axes) * (sphere.center - box.center);
    // What remains after clamping is the offset from the nearest point of the box. It is zero when
    // the centre is inside, so that case overlaps for any radius.
    glm::vec3 outside = local - glm::clamp(local, -box.halfExtents, box.halfExtents);
    return glm::dot(outside, outside) <= sphere.radius * sphere.radius;
}

bool Overlaps(const OrientedBox& a, const OrientedBox& b) {
    // Separating axis test over the 3 + 3 face normals and the 9 edge cross products.
    const glm::vec3& ea = a.halfExtents;
    const glm::vec3& eb = b.halfExtents;
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Holds b's axes as seen from a's frame; together with t this lets all 15 axes be
            // tested without going back to world space.
            r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::abs(r[i][j]) + k_ParallelSlack;
        }
    glm::vec3 d = b.center - a.center;
    float t[3] = {glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2])};

    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::abs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(tj) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3;
        int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3;
            int j2 = (j + 2) % 3;
            // The cross product axis is not normalised. Both radii and the distance carry the same
            // length factor, so the comparison still holds.
            float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            float distance = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::abs(distance) > ra + rb) return false;
        }
    }
    return true;
}

std::optional<RayHitDistance> Raycast(const Ray& ray, float maxDistance, const Sphere& sphere) {
    glm::vec3 m = ray.origin - sphere.center;
    // Negative inside the sphere, zero on its surface. For a ray aimed at a unit sphere from 5
    // away, c is 24, b is -5 and the discriminant 1, so the hit is at 4.
    float c = glm::dot(m, m) - sphere.radius * sphere.radius;
    if (c < 0.0f) return std::nullopt;  // starts inside
    float b = glm::dot(m, ray.direction);
    if (b > 0.0f) return std::nullopt;  // outside and pointing away
    float discriminant = b * b - c;
    if (discriminant < 0.0f) return std::nullopt;
    float distance = std::max(0.0f, -b - std::sqrt(discriminant));
    if (distance > maxDistance) return std::nullopt;
    glm::vec3 outward = ray.origin + ray.direction * distance - sphere.center;
    float length = glm::length(outward);
    // A sphere of zero radius has no outward direction at the hit, so the normal faces back along
    // the ray.
    return RayHitDistance{distance, length > k_Tiny ? outward / length : -ray.direction};
}

std::optional<RayHitDistance> Raycast(const Ray& ray, float maxDistance, const OrientedBox& box) {
    glm::mat3 toLocal = glm::transpose(box.axes);
    glm::vec3 origin = toLocal * (ray.origin - box.center);
    glm::vec3 direction = toLocal * ray.direction;
    const glm::vec3& e = box.halfExtents;
    if (std::abs(origin.x) < e.x && std::abs(origin.y) < e.y && std::abs(origin.z) < e.z) return std::nullopt;

    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    int enterAxis = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, so it either stays between them
        // or misses; dividing would give infinities or NaN.
        if (std::abs(direction[i]) < k_Tiny) {
            if (std::abs(origin[i]) > e[i]) return std::nullopt;
            continue;
        }
        float inverse = 1.0f / direction[i];
        float near = (-e[i] - origin[i]) * inverse;
        float far = (e[i] - origin[i]) * inverse;
        if (near > far) std::swap(near, far);
        // The latest entry over the three axes is where the ray is first inside all of them, and
        // its axis names the face that was hit.
        if (near > enter) {
            enter = near;
            enterAxis = i;
        }
        leave = std::min(leave, far);
        if (enter > leave) return std::nullopt;
    }
    if (enter < 0.0f || enter > maxDistance) return std::nullopt;
    float outwardSign = direction[enterAxis] > 0.0f ? -1.0f : 1.0f;
    return RayHitDistance{enter, box.axes[enterAxis] * outwardSign};
}

// Starting from 0 instead of minus infinity means a ray that begins inside the box passes, unlike
// in Raycast, so shapes around the origin still reach the exact test.
bool RayTouches(const Ray& ray, float maxDistance, const Aabb& box) {
    float enter = 0.0f;
    float leave = maxDistance;
    for (int i = 0; i < 3; ++i) {
        float o = ray.origin[i];
        float d = ray.direction[i];
        if (std::abs(d) < k_Tiny) {
            if (o < box.min[i] || o > box.max[i]) return false;
            continue;
        }
        float inverse = 1.0f / d;
        float near = (box.min[i] - o) * inverse;
        float far = (box.max[i] - o) * inverse;
        if (near > far) std::swap(near, far);
        enter = std::max(enter, near);
        leave = std::min(leave, far);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace engine
