/*
 * Tests the exact shape functions on hand-worked cases, without a world or colliders. Overlaps is
 * tried on boxes and spheres just either side of contact, Raycast on near hits, misses and rays
 * that start inside, and OrientedBox::FromMatrix on a transform with a mirror in it. Most shapes
 * are unit cubes at the origin, so faces lie at 0.5 and turned corners at about 0.707.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/Geometry.h"

using namespace engine;

namespace {

// angleAxis needs a unit axis, so callers may pass one of any length but zero.
glm::quat Turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

OrientedBox Cube(glm::vec3 center, glm::quat rotation = glm::quat(1, 0, 0, 0), float half = 0.5f) {
    return OrientedBox::FromRotation(center, glm::vec3(half), rotation);
}

}  // namespace

TEST(Geometry, BoxAgainstBox) {
    struct Case {
        const char* what;
        OrientedBox self;
        OrientedBox other;
        bool overlaps;
    };
    // Two cubes whose perpendicular edges cross with a gap of `d` are apart only along the
    // edges' cross product, the case a test of face normals alone gets wrong.
    auto edges = [](float d) { return Cube({0, std::sqrt(2.0f) + d, 0}, Turn(45, {1, 0, 0})); };
    const OrientedBox plain = Cube({0, 0, 0});
    const OrientedBox diamond = Cube({0, 0, 0}, Turn(45, {0, 0, 1}));
    // The turned cube's corner reaches 0.707 towards the plain cube's face at 0.5: from 1.15 it
    // gets to 0.443 and overlaps, from 1.25 only to 0.543. Touching counts as overlap.
    const Case cases[] = {
        {"overlapping", plain, Cube({0.9f, 0, 0}), true},
        {"apart", plain, Cube({1.1f, 0, 0}), false},
        {"touching faces", plain, Cube({1.0f, 0, 0}), true},
        {"turned corner reaches", plain, Cube({1.15f, 0, 0}, Turn(45, {0, 1, 0})), true},
        {"turned corner falls short", plain, Cube({1.25f, 0, 0}, Turn(45, {0, 1, 0})), false},
        {"crossing edges apart", diamond, edges(0.05f), false},
        {"crossing edges through", diamond, edges(-0.05f), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Overlaps(c.self, c.other), c.overlaps) << c.what;
        EXPECT_EQ(Overlaps(c.other, c.self), c.overlaps) << c.what << " (swapped)";
    }
}

TEST(Geometry, SphereAgainstBoxAndSphere) {
    OrientedBox box = Cube({0, 0, 0});
    // Beside the box's edge the boxes' bounds overlap but the shapes need not.
    EXPECT_FALSE(Overlaps(Sphere{{0.8f, 0.8f, 0}, 0.4f}, box));
    // The nearest point of the box is its edge at (0.5, 0.5), 0.3 * sqrt(2) = 0.424 away, so a
    // radius of 0.4 misses and 0.45 reaches.
    EXPECT_TRUE(Overlaps(Sphere{{0.8f, 0.8f, 0}, 0.45f}, box));
    EXPECT_TRUE(Overlaps(Sphere{{0, 0, 0}, 0.1f}, box)) << "inside";
    EXPECT_TRUE(Overlaps(Sphere{{0.8f, 0, 0}, 0.4f}, Cube({0, 0, 0}, Turn(45, {0, 1, 0})))) << "turned corner";
    EXPECT_TRUE(Overlaps(Sphere{{0, 0, 0}, 1}, Sphere{{2, 0, 0}, 1})) << "touching";
    EXPECT_FALSE(Overlaps(Sphere{{0, 0, 0}, 1}, Sphere{{2.01f, 0, 0}, 1}));
}

TEST(Geometry, RaysEnterAtTheNearFaceAndIgnoreShapesTheyStartIn) {
    Ray along{{-5, 0, 0}, {1, 0, 0}};
    auto hit = Raycast(along, 100, Cube({0, 0, 0}));
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(hit->distance, 4.5f);
    EXPECT_EQ(hit->normal, glm::vec3(-1, 0, 0));

    hit = Raycast(along, 100, Cube({0, 0, 0}, Turn(45, {0, 1, 0})));
    ASSERT_TRUE(hit);
    // The ray meets the turned cube's edge at x = -0.707. Two faces join there, so the normal is
    // not checked.
    EXPECT_NEAR(hit->distance, 5.0f - std::sqrt(0.5f), 1e-5f);

    EXPECT_FALSE(Raycast(along, 4.4f, Cube({0, 0, 0}))) << "beyond the reach";
    EXPECT_FALSE(Raycast({{0.2f, 0, 0}, {1, 0, 0}}, 100, Cube({0, 0, 0}))) << "starts inside";
    EXPECT_FALSE(Raycast({{-5, 0.6f, 0}, {1, 0, 0}}, 100, Cube({0, 0, 0}))) << "parallel, passing above";
    EXPECT_FALSE(Raycast({{-5, 0, 0}, {-1, 0, 0}}, 100, Cube({0, 0, 0}))) << "pointing away";

    Ray down{{0, 5, 0}, {0, -1, 0}};
    auto ball = Raycast(down, 100, Sphere{{0, 0, 0}, 1});
    ASSERT_TRUE(ball);
    EXPECT_FLOAT_EQ(ball->distance, 4.0f);
    EXPECT_NEAR(glm::length(ball->normal - glm::vec3(0, 1, 0)), 0.0f, 1e-6f);
    EXPECT_FALSE(Raycast({{0, 0.5f, 0}, {0, -1, 0}}, 100, Sphere{{0, 0, 0}, 1})) << "starts inside";
    EXPECT_FALSE(Raycast({{0, 5, 0}, {0, 1, 0}}, 100, Sphere{{0, 0, 0}, 1})) << "pointing away";

    // A flat box (a floor of no thickness) is still hit from above.
    auto floor = Raycast(down, 100, OrientedBox::FromRotation({0, 0, 0}, {5, 0, 5}, glm::quat(1, 0, 0, 0)));
    // The ray enters and leaves a flat box at the same distance, 5, so an empty span between the
    // two must still count as a hit.
    ASSERT_TRUE(floor);
    EXPECT_FLOAT_EQ(floor->distance, 5.0f);
}

TEST(Geometry, BoxFromMatrixHandlesScaleAndMirror) {
    // A mirrored, stretched and turned object: the box keeps its real extent.
    glm::mat4 matrix = glm::translate(glm::mat4(1), glm::vec3(10, 0, 0)) *
                       glm::mat4_cast(Turn(90, {0, 1, 0})) * glm::scale(glm::mat4(1), glm::vec3(-2, 1, 3));
    // The local centre (0, 1, 0) lands at (10, 1, 0). Scaling makes the half extents 1, 0.5 and
    // 1.5, and the quarter turn about y swaps x and z, so x runs from 8.5 to 11.5 and z from -1 to
    // 1.
    OrientedBox box = OrientedBox::FromMatrix(matrix, glm::vec3(0, 1, 0), glm::vec3(0.5f));
    Aabb bounds = BoundsOf(box);
    EXPECT_NEAR(glm::length(bounds.min - glm::vec3(8.5f, 0.5f, -1.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(bounds.max - glm::vec3(11.5f, 1.5f, 1.0f)), 0.0f, 1e-5f);
    // The mirror must not end up in the axes: a determinant of -1 would mean they are no longer a
    // pure rotation.
    EXPECT_NEAR(glm::determinant(box.axes), 1.0f, 1e-5f);
}
