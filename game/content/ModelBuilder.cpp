#include "game/content/ModelBuilder.h"

#include <map>
#include <tuple>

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
        material->blinking = style.blinking;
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

void ModelBuilder::BuildShapes(engine::GameObject& parent, const std::vector<ShapeDesc>& shapes, Style style) {
    for (const ShapeDesc& shape : shapes) BuildShape(parent, shape, style);
}

}  // namespace game::content
