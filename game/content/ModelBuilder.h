#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "game/content/ContentTypes.h"

namespace game::content {

// Turns authored shapes into child objects that draw a primitive mesh in a colour.
class ModelBuilder {
public:
    // One child per shape under `parent`, placed as authored.
    static void BuildShapes(engine::GameObject& parent, const std::vector<ShapeSpec>& shapes);
    static engine::GameObject& BuildShape(engine::GameObject& parent, const ShapeSpec& shape);
    static glm::quat EulerDegrees(const glm::vec3& degrees);
};

}  // namespace game::content
