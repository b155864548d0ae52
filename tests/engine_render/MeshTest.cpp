#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/MeshPrimitives.h"

using engine::Mesh;
using engine::MeshPrimitives;
using engine::MeshPtr;

namespace {

struct Shape {
    std::string name;
    std::function<MeshPtr()> make;
    glm::vec3 boundsMin, boundsMax;
};

// Every generator: indices in range, unit normals, faces wound the way their normals point
// (so back-face culling keeps the outside), and the documented size.
void ExpectWellFormed(const Mesh& mesh, const std::string& name) {
    ASSERT_FALSE(mesh.indices.empty()) << name;
    ASSERT_EQ(mesh.indices.size() % 3, 0u) << name;
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size()) << name;
    for (uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertexCount()) << name;
    for (const auto& n : mesh.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << name;
    int inward = 0, faces = 0;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const glm::vec3 a = mesh.positions[mesh.indices[i]], b = mesh.positions[mesh.indices[i + 1]],
                        c = mesh.positions[mesh.indices[i + 2]];
        const glm::vec3 face = glm::cross(b - a, c - a);
        if (glm::length(face) < 1e-7f) continue;  // the degenerate slivers at a pole
        const glm::vec3 normal =
            mesh.normals[mesh.indices[i]] + mesh.normals[mesh.indices[i + 1]] + mesh.normals[mesh.indices[i + 2]];
        ++faces;
        if (glm::dot(face, normal) <= 0.0f) ++inward;
    }
    EXPECT_GT(faces, 0) << name;
    EXPECT_EQ(inward, 0) << name << ": faces wound against their normals";
}

}  // namespace

TEST(MeshPrimitivesTest, EveryShapeIsWellFormedAndOfItsDocumentedSize) {
    const Shape shapes[] = {
        {"box", [] { return MeshPrimitives::Box(); }, glm::vec3(-0.5f), glm::vec3(0.5f)},
        {"box 2x3x4", [] { return MeshPrimitives::Box({2, 3, 4}); }, {-1, -1.5f, -2}, {1, 1.5f, 2}},
        {"sphere", [] { return MeshPrimitives::Sphere(); }, glm::vec3(-0.5f), glm::vec3(0.5f)},
        {"cylinder", [] { return MeshPrimitives::Cylinder(); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {"capsule", [] { return MeshPrimitives::Capsule(); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {"plane", [] { return MeshPrimitives::Plane(); }, {-5, 0, -5}, {5, 0, 5}},
        {"cone", [] { return MeshPrimitives::Cone(); }, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}},
        {"torus", [] { return MeshPrimitives::Torus(); }, {-0.65f, -0.15f, -0.65f}, {0.65f, 0.15f, 0.65f}},
        {"sky", [] { return MeshPrimitives::SkyDome(100, glm::vec4(1), glm::vec4(0)); }, {-100, -6.279f, -100}, {100, 100, 100}},
    };
    for (const Shape& shape : shapes) {
        const MeshPtr mesh = shape.make();
        ExpectWellFormed(*mesh, shape.name);
        for (int axis = 0; axis < 3; ++axis) {
            // Round shapes reach their full width only where a ring of vertices falls: allow 0.2 %.
            const float slack = 0.02f + 0.002f * std::abs(shape.boundsMax[axis] - shape.boundsMin[axis]);
            EXPECT_NEAR(mesh->boundsMin()[axis], shape.boundsMin[axis], slack) << shape.name << " axis " << axis;
            EXPECT_NEAR(mesh->boundsMax()[axis], shape.boundsMax[axis], slack) << shape.name << " axis " << axis;
        }
        size_t finer = mesh->triangleCount();
        for (size_t level = 0; level < mesh->coarser.size(); ++level) {
            const Mesh& coarse = *mesh->coarser[level].mesh;
            ExpectWellFormed(coarse, shape.name + " level " + std::to_string(level + 1));
            EXPECT_LT(coarse.triangleCount(), finer) << shape.name << " level " << level + 1;
            finer = coarse.triangleCount();
        }
    }
}

TEST(MeshPrimitivesTest, SharedShapesAreOneMeshSoTheyBatch) {
    EXPECT_EQ(MeshPrimitives::Box().get(), MeshPrimitives::Box().get());
    EXPECT_NE(MeshPrimitives::Box({1, 1, 1}).get(), MeshPrimitives::Box().get());
    EXPECT_NE(MeshPrimitives::Box({1, 1, 1})->id(), MeshPrimitives::Box({1, 1, 1})->id());
}

TEST(MeshTest, AppendPlacesTrianglesAndKeepsThemFacingOutEvenWhenMirrored) {
    Mesh combined("Combined");
    const MeshPtr box = MeshPrimitives::Box();
    combined.Append(*box, glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
    combined.Append(*box, glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)));  // a mirror image
    EXPECT_EQ(combined.vertexCount(), 2 * box->vertexCount());
    EXPECT_EQ(combined.triangleCount(), 2 * box->triangleCount());
    EXPECT_NEAR(combined.boundsMax().x, 10.5f, 1e-5f);
    EXPECT_NEAR(combined.boundsMin().x, -0.5f, 1e-5f);
    ExpectWellFormed(combined, "combined");
}

TEST(MeshTest, MarkChangedBumpsTheVersionAndRecalculateNormalsPointsOut) {
    Mesh mesh;
    const uint32_t a = mesh.AddVertex({0, 0, 0}, {0, 0, 0});
    const uint32_t b = mesh.AddVertex({0, 0, 1}, {0, 0, 0});
    const uint32_t c = mesh.AddVertex({1, 0, 0}, {0, 0, 0});
    mesh.AddTriangle(a, b, c);
    mesh.RecalculateNormals();
    for (const auto& n : mesh.normals) EXPECT_NEAR(n.y, 1.0f, 1e-6f);  // cross((0,0,1), (1,0,0)) is +y
    const uint64_t before = mesh.version();
    mesh.positions[c].x = 2.0f;
    mesh.MarkChanged();
    EXPECT_GT(mesh.version(), before);
    EXPECT_FLOAT_EQ(mesh.boundsMax().x, 2.0f);
}

// Poles and apexes collapse a row of the grid to a point; the triangles there would have no
// area and only cost vertex work, so the shapes leave them out (and keep every visible face).
TEST(MeshPrimitivesTest, ShapesCarryNoTrianglesWithoutArea) {
    const std::pair<std::string, MeshPtr> shapes[] = {
        {"sphere", MeshPrimitives::Sphere()},        {"sphere coarsest", MeshPrimitives::Sphere()->coarser.back().mesh},
        {"sphere grid", MeshPrimitives::Sphere(0.5f, 16, 10)},
        {"cone", MeshPrimitives::Cone()},            {"cone coarsest", MeshPrimitives::Cone()->coarser.back().mesh},
        {"capsule", MeshPrimitives::Capsule()},      {"cylinder", MeshPrimitives::Cylinder()},
        {"sky", MeshPrimitives::SkyDome(600, glm::vec4(1), glm::vec4(0))},
    };
    for (const auto& [name, mesh] : shapes) {
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            const glm::vec3 a = mesh->positions[mesh->indices[i]], b = mesh->positions[mesh->indices[i + 1]],
                            c = mesh->positions[mesh->indices[i + 2]];
            const float extent = glm::length(b - a) + glm::length(c - a);
            EXPECT_GT(glm::length(glm::cross(b - a, c - a)), 1e-4f * extent * extent) << name << " triangle " << i / 3;
        }
    }
    // Nothing visible went: a 16 x 10 sphere keeps 16 x 8 quads and a triangle per segment at each pole.
    EXPECT_EQ(MeshPrimitives::Sphere(0.5f, 16, 10)->triangleCount(), 16u * 8u * 2u + 2u * 16u);
    EXPECT_EQ(MeshPrimitives::Cone()->triangleCount(), 12u + 10u);  // the sides and the base's 12-gon
    EXPECT_EQ(MeshPrimitives::Cylinder(0.5f, 2.0f, 4)->triangleCount(), 8u + 2u + 2u);  // a square at each end
}

// A geodesic sphere is closed: the faces of the icosahedron share the vertices along their
// edges (a crack would show the sky through a crown), so every edge borders exactly two
// triangles, and the counts are those of the subdivided icosahedron.
TEST(MeshPrimitivesTest, AGeodesicSphereIsClosedAndSharesItsEdges) {
    for (const int frequency : {1, 2, 3, 4}) {
        const MeshPtr mesh = MeshPrimitives::GeodesicSphere(0.5f, frequency);
        const auto f = static_cast<size_t>(frequency);
        EXPECT_EQ(mesh->triangleCount(), 20u * f * f) << frequency;
        EXPECT_EQ(mesh->vertexCount(), 10u * f * f + 2u) << frequency;
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        for (size_t i = 0; i < mesh->indices.size(); i += 3)
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = mesh->indices[i + k], b = mesh->indices[i + (k + 1) % 3];
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        EXPECT_TRUE(std::all_of(edges.begin(), edges.end(), [](const auto& edge) { return edge.second == 2; })) << frequency;
        for (size_t v = 0; v < mesh->vertexCount(); ++v) {
            EXPECT_NEAR(glm::length(mesh->positions[v]), 0.5f, 1e-5f) << frequency;
            EXPECT_NEAR(glm::dot(mesh->normals[v], mesh->positions[v] * 2.0f), 1.0f, 1e-5f) << frequency;
        }
        ExpectWellFormed(*mesh, "geodesic " + std::to_string(frequency));
    }
}

// The flat ends of cylinders and cones cover their rim's polygon exactly: no gap where the
// triangles zig-zag across, no triangle twice.
TEST(MeshPrimitivesTest, FlatEndsCoverTheirPolygonOnce) {
    for (int sides = 3; sides <= 16; ++sides) {
        const float n = static_cast<float>(sides);
        const float polygon = 0.5f * n * 0.25f * std::sin(2.0f * std::numbers::pi_v<float> / n);  // radius 0.5
        const std::pair<std::string, MeshPtr> shapes[] = {{"cylinder", MeshPrimitives::Cylinder(0.5f, 2.0f, sides)},
                                                          {"cone", MeshPrimitives::Cone(0.5f, 1.0f, sides)}};
        for (const auto& [name, mesh] : shapes) {
            float up = 0.0f, down = 0.0f;
            for (size_t i = 0; i < mesh->indices.size(); i += 3) {
                const glm::vec3 a = mesh->positions[mesh->indices[i]], b = mesh->positions[mesh->indices[i + 1]],
                                c = mesh->positions[mesh->indices[i + 2]];
                const glm::vec3 face = glm::cross(b - a, c - a) * 0.5f;
                const float area = glm::length(face);
                if (area > 0.0f && std::abs(face.y) > 0.9999f * area) (face.y > 0.0f ? up : down) += area;
            }
            EXPECT_NEAR(down, polygon, 1e-5f) << name << " of " << sides << " sides, bottom";
            EXPECT_NEAR(up, name == "cylinder" ? polygon : 0.0f, 1e-5f) << name << " of " << sides << " sides, top";
        }
    }
}
