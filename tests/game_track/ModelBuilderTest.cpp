#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/content/ModelBuilder.h"

using game::content::ModelBuilder;
using game::content::ShapeDesc;

namespace {

const glm::vec4 k_White{0.95f, 0.95f, 0.92f, 1.0f};
const glm::vec4 k_Red{0.7f, 0.25f, 0.2f, 1.0f};

ShapeDesc Shape(const std::string& mesh, glm::vec3 position, glm::vec3 rotation, glm::vec3 scale, glm::vec4 color) {
    return {mesh, position, rotation, scale, color};
}

// The triangles an object and its children draw, in world space, each wound as drawn.
struct Triangle {
    glm::vec3 corners[3];
};

void CollectTriangles(const engine::GameObject& object, std::vector<Triangle>& out) {
    if (const auto* filter = object.GetComponent<engine::MeshFilter>()) {
        const glm::mat4& model = object.transform().localToWorldMatrix();
        const engine::Mesh& mesh = *filter->mesh();
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            Triangle t;
            for (int k = 0; k < 3; ++k)
                t.corners[k] = glm::vec3(model * glm::vec4(mesh.positions[mesh.indices[i + k]], 1.0f));
            // A mirroring transform turns the winding inside out on screen: undo it here, as the
            // renderer does with the front face.
            if (mirrored) std::swap(t.corners[1], t.corners[2]);
            out.push_back(t);
        }
    }
    for (const auto& child : object.children()) CollectTriangles(*child, out);
}

bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-4f; }

// Every triangle of `expected` is in `actual` with its corners in the same turn (so facing the
// same way), and the two hold as many.
void ExpectSameTriangles(const std::vector<Triangle>& expected, const std::vector<Triangle>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    std::vector<bool> used(actual.size(), false);
    for (const Triangle& e : expected) {
        bool found = false;
        for (size_t j = 0; j < actual.size() && !found; ++j) {
            if (used[j]) continue;
            for (int turn = 0; turn < 3 && !found; ++turn)
                if (Near(e.corners[0], actual[j].corners[turn]) && Near(e.corners[1], actual[j].corners[(turn + 1) % 3]) &&
                    Near(e.corners[2], actual[j].corners[(turn + 2) % 3]))
                    found = used[j] = true;
        }
        EXPECT_TRUE(found) << "a triangle at " << e.corners[0].x << ", " << e.corners[0].y << ", " << e.corners[0].z
                           << " is missing or faces the other way";
    }
}

}  // namespace

// Only shapes that look exactly the same drawn as one are merged: opaque, of one colour, and
// without a coarse version the renderer would pick for each on its own when small.
TEST(ModelBuilderTest, MergesOnlyOpaqueShapesOfOneColourWithoutACoarseVersion) {
    struct Case {
        const char* what;
        std::vector<ShapeDesc> shapes;
        std::vector<std::vector<size_t>> groups;  // the shapes each merged mesh holds
    };
    const glm::vec3 o(0.0f), one(1.0f);
    const glm::vec4 clear{0.95f, 0.95f, 0.92f, 0.5f};
    const Case cases[] = {
        {"a fence of five boxes", std::vector<ShapeDesc>(5, Shape("box", o, o, one, k_White)), {{0, 1, 2, 3, 4}}},
        {"two colours: a lone box stays alone",
         {Shape("box", o, o, one, k_White), Shape("box", o, o, one, k_Red), Shape("box", o, o, one, k_White)},
         {{0, 2}}},
        {"two colours, each twice",
         {Shape("box", o, o, one, k_Red), Shape("box", o, o, one, k_White), Shape("plane", o, o, one, k_Red),
          Shape("box", o, o, one, k_White)},
         {{0, 2}, {1, 3}}},
        {"spheres and cylinders keep their coarse versions",
         {Shape("sphere", o, o, one, k_White), Shape("sphere", o, o, one, k_White), Shape("cylinder", o, o, one, k_White),
          Shape("box", o, o, one, k_White)},
         {}},
        {"blended boxes are sorted one by one", {Shape("box", o, o, one, clear), Shape("box", o, o, one, clear)}, {}},
        {"an unknown mesh draws nothing", {Shape("castle", o, o, one, k_White), Shape("box", o, o, one, k_White)}, {}},
    };
    for (const Case& c : cases) {
        const auto merged = ModelBuilder::MergeShapes(c.shapes);
        ASSERT_EQ(merged.size(), c.groups.size()) << c.what;
        for (size_t g = 0; g < merged.size(); ++g) {
            EXPECT_EQ(merged[g].shapes, c.groups[g]) << c.what;
            EXPECT_EQ(merged[g].color, c.shapes[c.groups[g][0]].color) << c.what;
            size_t triangles = 0;
            for (size_t i : c.groups[g]) triangles += ModelBuilder::PrimitiveMesh(c.shapes[i].mesh)->triangleCount();
            EXPECT_EQ(merged[g].mesh->triangleCount(), triangles) << c.what;
        }
    }
}

// A model built with its merged meshes draws the very triangles it draws shape by shape, each
// facing the same way, in the same colours, placed, turned, scaled and mirrored as authored.
TEST(ModelBuilderTest, AMergedModelDrawsTheSameTrianglesAsItsShapes) {
    const std::vector<ShapeDesc> shapes = {
        Shape("box", {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.1f, 1.0f, 0.1f}, k_White),
        Shape("box", {0.0f, 0.8f, 1.2f}, {0.0f, 90.0f, 0.0f}, {2.5f, 0.08f, 0.05f}, k_White),
        Shape("box", {0.3f, 0.2f, -0.4f}, {15.0f, 30.0f, 45.0f}, {0.5f, 0.2f, 0.3f}, k_Red),
        Shape("box", {-0.6f, 0.4f, 0.1f}, {0.0f, 20.0f, 0.0f}, {-0.4f, 0.3f, 0.2f}, k_Red),  // mirrored
        Shape("sphere", {0.0f, 1.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.6f, 0.6f, 0.6f}, k_White),
    };
    engine::World world;
    auto Place = [&](const char* name) -> engine::GameObject& {
        engine::GameObject& prop = world.CreateObject(name);
        prop.transform().SetPosition({2.2f, 0.0f, 7.5f});
        prop.transform().SetRotation(ModelBuilder::EulerDegrees({0.0f, 180.0f, 0.0f}));
        return prop;
    };
    engine::GameObject& apart = Place("Apart");
    ModelBuilder::BuildShapes(apart, shapes);
    engine::GameObject& together = Place("Together");
    const auto merged = ModelBuilder::MergeShapes(shapes);
    ASSERT_EQ(merged.size(), 2u);
    ModelBuilder::BuildShapes(together, shapes, merged);

    EXPECT_EQ(together.children().size(), 3u) << "the white boxes, the red boxes and the sphere";
    std::vector<Triangle> expected, actual;
    CollectTriangles(apart, expected);
    CollectTriangles(together, actual);
    ExpectSameTriangles(expected, actual);

    // Each colour's triangles come from an object of that colour: compare per colour.
    for (const glm::vec4& color : {k_White, k_Red}) {
        std::vector<Triangle> e, a;
        for (const auto& child : apart.children())
            if (child->GetComponent<engine::MeshRenderer>()->material()->color == color) CollectTriangles(*child, e);
        for (const auto& child : together.children())
            if (child->GetComponent<engine::MeshRenderer>()->material()->color == color) CollectTriangles(*child, a);
        ExpectSameTriangles(e, a);
    }
}
