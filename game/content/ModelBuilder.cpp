#include "game/content/ModelBuilder.h"

#include <glm/gtc/quaternion.hpp>

namespace game::content {

glm::quat ModelBuilder::EulerDegrees(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

engine::GameObject& ModelBuilder::BuildShape(engine::GameObject& parent, const ShapeSpec& shape) {
    engine::GameObject& node = parent.CreateChild(shape.mesh);
    node.SetLayer(parent.layer());
    node.transform().SetLocalPositionAndRotation(shape.position, EulerDegrees(shape.rotation));
    node.transform().SetLocalScale(shape.scale);
    return node;
}

void ModelBuilder::BuildShapes(engine::GameObject& parent, const std::vector<ShapeSpec>& shapes) {
    for (const ShapeSpec& shape : shapes) BuildShape(parent, shape);
}

}  // namespace game::content
