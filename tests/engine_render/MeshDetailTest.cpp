#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/MeshPrimitives.h"

using engine::Mesh;
using engine::MeshPrimitives;
using engine::MeshPtr;

namespace {

struct Shape {
    std::string name;
    MeshPtr mesh;
    glm::vec3 centre;  // a point inside, for which way is out
};

std::vector<Shape> RoundShapes() {
    return {{"sphere", MeshPrimitives::Sphere(), glm::vec3(0.0f)},
            {"cylinder", MeshPrimitives::Cylinder(), glm::vec3(0.0f)},
            {"capsule", MeshPrimitives::Capsule(), glm::vec3(0.0f)},
            {"cone", MeshPrimitives::Cone(), {0.0f, 0.3f, 0.0f}},
            {"torus", MeshPrimitives::Torus(), glm::vec3(0.0f)}};
}

// The outline of a mesh scaled by `scale` and seen along `view` (orthographically, `pixelsPerUnit`
// pixels to a unit), as its extent in each of `directions` across the view: for a convex
// outline, two outlines whose extents differ by at most d everywhere lie within d of each other.
std::vector<float> Extents(const Mesh& mesh, glm::vec3 scale, glm::vec3 view, float pixelsPerUnit, int directions) {
    view = glm::normalize(view);
    const glm::vec3 helper = std::abs(view.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 across = glm::normalize(glm::cross(view, helper)), up = glm::cross(across, view);
    std::vector<float> extents(directions, -1e30f);
    for (const glm::vec3& p : mesh.positions) {
        const glm::vec3 placed = p * scale;
        const glm::vec2 screen(glm::dot(placed, across) * pixelsPerUnit, glm::dot(placed, up) * pixelsPerUnit);
        for (int d = 0; d < directions; ++d) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(d) / static_cast<float>(directions);
            extents[d] = std::max(extents[d], screen.x * std::cos(a) + screen.y * std::sin(a));
        }
    }
    return extents;
}

std::vector<glm::vec3> Views() {
    std::vector<glm::vec3> views;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
                if (x || y || z) views.emplace_back(x, y, z);
    views.emplace_back(0.3f, -0.2f, 1.0f);  // a camera just above and beside the track
    views.emplace_back(-0.7f, 0.1f, 0.4f);
    return views;
}

}  // namespace

// Which level a size on screen gets: the coarsest whose outline stays within the allowed pixels.
TEST(MeshDetailTest, TheLevelDrawnFollowsTheSizeOnScreen) {
    const MeshPtr sphere = MeshPrimitives::Sphere();
    const MeshPtr cylinder = MeshPrimitives::Cylinder();
    ASSERT_EQ(sphere->coarser.size(), 4u);
    ASSERT_EQ(cylinder->coarser.size(), 3u);
    struct Case {
        const char* what;
        const MeshPtr& mesh;
        glm::vec3 pixelsPerUnit;
        size_t level;
    };
    const Case cases[] = {
        {"sphere of radius 100 px", sphere, glm::vec3(200.0f), 0},
        {"sphere of radius 25 px", sphere, glm::vec3(50.0f), 0},
        {"sphere of radius 15 px", sphere, glm::vec3(30.0f), 1},
        {"sphere of radius 10 px", sphere, glm::vec3(20.0f), 1},
        {"sphere of radius 6 px", sphere, glm::vec3(12.0f), 2},
        {"sphere of radius 4 px", sphere, glm::vec3(8.0f), 3},
        {"sphere of radius 2 px", sphere, glm::vec3(4.0f), 4},
        {"sphere of half a pixel", sphere, glm::vec3(1.0f), 4},
        {"sphere squashed flat, 25 px wide", sphere, {50.0f, 1.0f, 50.0f}, 0},
        {"cylinder of radius 25 px", cylinder, glm::vec3(50.0f), 0},
        {"cylinder of radius 10 px", cylinder, glm::vec3(20.0f), 1},
        {"cylinder of radius 4 px", cylinder, glm::vec3(8.0f), 2},
        // A lamp post: tall on screen, but only its width shows the number of sides.
        {"post 3 px wide and 200 px tall", cylinder, {3.0f, 100.0f, 3.0f}, 3},
        {"nothing on screen", cylinder, glm::vec3(0.0f), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(c.mesh->DetailLevel(c.pixelsPerUnit, 1.0f), c.level) << c.what;
    // A mesh without coarser versions is always drawn as it is.
    EXPECT_EQ(MeshPrimitives::Box()->DetailLevel(glm::vec3(0.01f), 1.0f), 0u);
    EXPECT_EQ(MeshPrimitives::Sphere(0.5f, 16, 10)->DetailLevel(glm::vec3(0.01f), 1.0f), 0u);
}

// At the largest size each level is drawn at, its outline lies within a pixel of the finest
// level's from every side, also when the shape is stretched (a post, a flattened coin).
TEST(MeshDetailTest, EveryLevelCoversTheSameOutlineWithinAPixelWhereItIsUsed) {
    const glm::vec3 scales[] = {glm::vec3(1.0f), {0.12f, 1.5f, 0.12f}, {0.45f, 0.04f, 0.45f}, {2.0f, 0.6f, 1.0f}};
    for (const Shape& shape : RoundShapes()) {
        for (size_t level = 1; level <= shape.mesh->coarser.size(); ++level) {
            const Mesh::Detail& detail = shape.mesh->coarser[level - 1];
            for (const glm::vec3& scale : scales) {
                // Just small enough on screen for this level to be drawn.
                const glm::vec3 error = detail.outlineError * scale;
                const float pixelsPerUnit = 0.9999f / std::max({error.x, error.y, error.z});
                ASSERT_EQ(shape.mesh->DetailLevel(scale * pixelsPerUnit, 1.0f), level) << shape.name;
                for (const glm::vec3& view : Views()) {
                    const auto fine = Extents(*shape.mesh, scale, view, pixelsPerUnit, 90);
                    const auto coarse = Extents(*detail.mesh, scale, view, pixelsPerUnit, 90);
                    float worst = 0.0f;
                    for (size_t d = 0; d < fine.size(); ++d) worst = std::max(worst, std::abs(fine[d] - coarse[d]));
                    EXPECT_LE(worst, 1.0f + 1e-3f) << shape.name << " level " << level << " scale " << scale.x << ","
                                                   << scale.y << "," << scale.z << " seen along " << view.x << ","
                                                   << view.y << "," << view.z;
                }
            }
        }
    }
}

// Every level faces out the way the finest does, so culling keeps the same side and light
// falls on it alike; and each is cheaper than the one before.
TEST(MeshDetailTest, EveryLevelFacesOutAndIsCheaperThanTheOneBefore) {
    for (const Shape& shape : RoundShapes()) {
        ASSERT_FALSE(shape.mesh->coarser.empty()) << shape.name;
        const Mesh* finer = shape.mesh.get();
        for (size_t level = 0; level <= shape.mesh->coarser.size(); ++level) {
            const Mesh& mesh = level == 0 ? *shape.mesh : *shape.mesh->coarser[level - 1].mesh;
            const std::string name = shape.name + " level " + std::to_string(level);
            if (level > 0) {
                EXPECT_LT(mesh.triangleCount(), finer->triangleCount()) << name;
                const glm::vec3 before = level > 1 ? shape.mesh->coarser[level - 2].outlineError : glm::vec3(0.0f);
                EXPECT_TRUE(glm::all(glm::greaterThanEqual(shape.mesh->coarser[level - 1].outlineError, before))) << name;
                finer = &mesh;
            }
            int inward = 0;
            for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                const glm::vec3 a = mesh.positions[mesh.indices[i]], b = mesh.positions[mesh.indices[i + 1]],
                                c = mesh.positions[mesh.indices[i + 2]];
                const glm::vec3 face = glm::cross(b - a, c - a);
                const glm::vec3 middle = (a + b + c) / 3.0f;
                // Out of a torus is away from the nearest point of the circle its tube follows.
                glm::vec3 inside = shape.centre;
                if (shape.name == "torus") inside = glm::normalize(glm::vec3(middle.x, 0.0f, middle.z)) * 0.5f;
                if (glm::dot(face, middle - inside) <= 0.0f) ++inward;
                const glm::vec3 normal = mesh.normals[mesh.indices[i]] + mesh.normals[mesh.indices[i + 1]] +
                                         mesh.normals[mesh.indices[i + 2]];
                if (glm::dot(face, normal) <= 0.0f) ++inward;
            }
            EXPECT_EQ(inward, 0) << name;
        }
    }
}
