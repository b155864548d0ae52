#pragma once

#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include "engine/core/GameObject.h"
#include "game/content/ContentTypes.h"

namespace game::content {

// Turns authored shapes into child objects that draw a primitive mesh in a colour.
// How the shapes' materials behave: the runner blinks while invincible; clouds are unlit.
struct ModelStyle {
    bool blinking = false;
    bool lit = true;
};

class ModelBuilder {
public:
    using Style = ModelStyle;

    // One child per shape under `parent`, placed as authored.
    static void BuildShapes(engine::GameObject& parent, const std::vector<ShapeDesc>& shapes, Style style = {});
    static engine::GameObject& BuildShape(engine::GameObject& parent, const ShapeDesc& shape, Style style = {});

    // The shared mesh of a primitive name (see ShapeDesc), null for an unknown one.
    static engine::MeshPtr PrimitiveMesh(const std::string& mesh);
    // One material per colour and style, shared by every shape that asks for it.
    static engine::MaterialPtr SharedMaterial(const glm::vec4& color, Style style);
    static glm::quat EulerDegrees(const glm::vec3& degrees);
};

}  // namespace game::content
