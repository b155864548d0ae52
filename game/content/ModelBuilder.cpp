#include "game/content/ModelBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"

namespace game::content {

glm::quat ModelBuilder::EulerDegrees(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

engine::MeshPtr ModelBuilder::PrimitiveMesh(const std::string& mesh) {
    using engine::MeshPrimitives;
    if (mesh == "box") return MeshPrimitives::Box();
    if (mesh == "sphere") return MeshPrimitives::Sphere();
    if (mesh == "cylinder") return MeshPrimitives::Cylinder();
    if (mesh == "capsule") return MeshPrimitives::Capsule();
    if (mesh == "cone") return MeshPrimitives::Cone();
    if (mesh == "plane") return MeshPrimitives::Plane();
    if (mesh == "torus") return MeshPrimitives::Torus();
    return nullptr;
}

engine::MaterialPtr ModelBuilder::SharedMaterial(const glm::vec4& color, Style style) {
    using Key = std::tuple<float, float, float, float, bool, bool>;
    static std::map<Key, engine::MaterialPtr> s_Materials;  // main thread only, like all scene code
    const Key key{color.r, color.g, color.b, color.a, style.blinking, style.lit};
    engine::MaterialPtr& material = s_Materials[key];
    if (!material) {
        material = engine::Material::Create(color);
        // The runner's materials take part in the invincibility flash.
        if (style.blinking) material->SetFloat("_BlinkingValue", 1.0f);
        material->lit = style.lit;
    }
    return material;
}

engine::GameObject& ModelBuilder::BuildShape(engine::GameObject& parent, const ShapeDesc& shape, Style style) {
    engine::GameObject& node = parent.CreateChild(shape.mesh);
    node.SetLayer(parent.layer());
    node.transform().SetLocalPositionAndRotation(shape.position, EulerDegrees(shape.rotation));
    node.transform().SetLocalScale(shape.scale);
    if (engine::MeshPtr mesh = PrimitiveMesh(shape.mesh)) {
        node.AddComponent<engine::MeshFilter>(std::move(mesh));
        node.AddComponent<engine::MeshRenderer>(SharedMaterial(shape.color, style));
    }
    return node;
}

glm::vec3 ModelBuilder::PathTangent(const std::vector<glm::vec3>& path, size_t i) {
    glm::vec3 sum(0.0f);
    if (i > 0 && path[i] != path[i - 1]) sum += glm::normalize(path[i] - path[i - 1]);
    if (i + 1 < path.size() && path[i + 1] != path[i]) sum += glm::normalize(path[i + 1] - path[i]);
    return glm::dot(sum, sum) > 1e-12f ? glm::normalize(sum) : glm::vec3(0.0f, 0.0f, 1.0f);
}

namespace {

const glm::vec4 k_LaneLineColor{0.92f, 0.92f, 0.85f, 1.0f};
const glm::vec4 k_VergeColor{0.36f, 0.62f, 0.30f, 1.0f};
constexpr float k_RoadDepth = 0.2f;
constexpr float k_VergeWidth = 24.0f;
constexpr float k_VergeHeight = -0.1f;  // just under the road surface
constexpr float k_LineWidth = 0.06f;
constexpr float k_LineHeight = 0.005f;
// The world curve bends vertices, not the lines between them: a stretch is cut into steps so
// that it follows the bend. The bend drops a point by k * ahead^2 (k = 0.001 at the world's
// curve of 0.01), and a straight step of length L strays from it by at most k * L^2 / 4,
// however far ahead it lies: 4 mm for steps up to 4 m, under a pixel where the road first
// shows (3.6 m ahead of the run's camera, 0.8 pixels on a 960-pixel-high screen). Shorter
// steps only add rows of thin triangles, which a software rasteriser pays for at every block
// they touch.
constexpr float k_StepLength = 4.0f;

// Sideways at a node, horizontal, long enough that a strip of width w measured across each
// stretch keeps that width through the mitre.
glm::vec3 MitredRight(const std::vector<glm::vec3>& path, size_t i) {
    const glm::vec3 t = ModelBuilder::PathTangent(path, i);
    glm::vec3 right(t.z, 0.0f, -t.x);
    if (glm::dot(right, right) < 1e-12f) right = glm::vec3(1.0f, 0.0f, 0.0f);
    right = glm::normalize(right);
    const size_t from = i > 0 ? i - 1 : i, to = i > 0 ? i : i + 1;
    const glm::vec3 d = path[std::min(to, path.size() - 1)] - path[from];
    const glm::vec3 pieceRight = glm::vec3(d.z, 0.0f, -d.x);
    if (glm::dot(pieceRight, pieceRight) > 1e-12f) {
        const float c = glm::dot(right, glm::normalize(pieceRight));
        if (c > 0.2f) right /= c;
    }
    return right;
}

}  // namespace

engine::MeshPtr ModelBuilder::RoadMesh(const std::vector<glm::vec3>& path, float laneOffset, const glm::vec4& roadColor) {
    auto mesh = std::make_shared<engine::Mesh>("Road");
    const float half = (laneOffset * 3.0f + 0.6f) * 0.5f;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    for (size_t i = 1; i < path.size(); ++i) {
        const glm::vec3 a = path[i - 1], b = path[i];
        const float length = glm::distance(a, b);
        if (length <= 0.0f) continue;
        const glm::vec3 ra = MitredRight(path, i - 1), rb = MitredRight(path, i);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / k_StepLength)));
        for (int s = 0; s < steps; ++s) {
            const float f0 = static_cast<float>(s) / static_cast<float>(steps);
            const float f1 = static_cast<float>(s + 1) / static_cast<float>(steps);
            const glm::vec3 p0 = glm::mix(a, b, f0), p1 = glm::mix(a, b, f1);
            const glm::vec3 r0 = glm::mix(ra, rb, f0), r1 = glm::mix(ra, rb, f1);
            // A flat band from lateral x0 to x1 at height h, facing up.
            auto band = [&](float x0, float x1, float h, const glm::vec4& color) {
                const glm::vec3 lift = up * h;
                const glm::vec3 q0 = p0 + r0 * x0 + lift, q1 = p0 + r0 * x1 + lift;
                const glm::vec3 q2 = p1 + r1 * x1 + lift, q3 = p1 + r1 * x0 + lift;
                glm::vec3 n = glm::cross(q2 - q0, q1 - q3);
                if (n.y < 0.0f) n = -n;
                mesh->AddQuad(q0, q1, q2, q3, glm::dot(n, n) > 0.0f ? glm::normalize(n) : up, color);
            };
            band(-half, half, 0.0f, roadColor);
            for (float side : {-1.0f, 1.0f}) {
                const float x = side * half;
                const glm::vec3 out = glm::normalize(r0 + r1) * side;
                mesh->AddQuad(p0 + r0 * x, p1 + r1 * x, p1 + r1 * x - up * k_RoadDepth, p0 + r0 * x - up * k_RoadDepth,
                        out, roadColor);
                const float line = side * 0.5f * laneOffset;
                band(line - k_LineWidth * 0.5f, line + k_LineWidth * 0.5f, k_LineHeight, k_LaneLineColor);
                band(x, x + side * k_VergeWidth, k_VergeHeight, k_VergeColor);
            }
        }
    }
    mesh->RecalculateBounds();
    return mesh;
}

void ModelBuilder::BuildShapes(engine::GameObject& parent, const std::vector<ShapeDesc>& shapes, Style style) {
    for (const ShapeDesc& shape : shapes) BuildShape(parent, shape, style);
}

std::vector<ModelBuilder::MergedShapes> ModelBuilder::MergeShapes(const std::vector<ShapeDesc>& shapes) {
    std::vector<MergedShapes> groups;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const ShapeDesc& shape = shapes[i];
        // A shape with a coarse version is drawn coarse on its own when small; a blended one
        // is sorted on its own.
        const engine::MeshPtr primitive = PrimitiveMesh(shape.mesh);
        if (!primitive || !primitive->coarser.empty() || shape.color.a < 0.999f) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const MergedShapes& g) { return g.color == shape.color; });
        if (group == groups.end()) group = groups.insert(groups.end(), {std::make_shared<engine::Mesh>("Merged"), shape.color, {}});
        // Placed as BuildShape places its child: translate, rotate, scale.
        const glm::mat4 transform = glm::translate(glm::mat4(1.0f), shape.position) *
                                    glm::mat4_cast(EulerDegrees(shape.rotation)) * glm::scale(glm::mat4(1.0f), shape.scale);
        group->mesh->Append(*primitive, transform);
        group->shapes.push_back(i);
    }
    std::erase_if(groups, [](const MergedShapes& g) { return g.shapes.size() < 2; });
    return groups;
}

void ModelBuilder::BuildShapes(engine::GameObject& parent, const std::vector<ShapeDesc>& shapes,
                               const std::vector<MergedShapes>& merged, Style style) {
    std::vector<bool> done(shapes.size(), false);
    for (const MergedShapes& group : merged) {
        engine::GameObject& node = parent.CreateChild("Merged");
        node.SetLayer(parent.layer());
        node.AddComponent<engine::MeshFilter>(group.mesh);
        node.AddComponent<engine::MeshRenderer>(SharedMaterial(group.color, style));
        for (size_t i : group.shapes) done[i] = true;
    }
    for (size_t i = 0; i < shapes.size(); ++i)
        if (!done[i]) BuildShape(parent, shapes[i], style);
}

}  // namespace game::content
