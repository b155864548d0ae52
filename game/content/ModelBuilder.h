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

    // Shapes of one model drawn as one mesh: opaque ones of the same colour without a coarser
    // version (boxes, planes), which then look exactly as they do one by one.
    struct MergedShapes {
        engine::MeshPtr mesh;        // in the model's space, white
        glm::vec4 color{1.0f};
        std::vector<size_t> shapes;  // indices of the shapes it holds
    };
    // Every group of two or more such shapes; none when nothing merges.
    static std::vector<MergedShapes> MergeShapes(const std::vector<ShapeDesc>& shapes);
    // As BuildShapes, but each merged group (from MergeShapes of the same shapes) is one child.
    static void BuildShapes(engine::GameObject& parent, const std::vector<ShapeDesc>& shapes,
                            const std::vector<MergedShapes>& merged, Style style = {});

    // The shared mesh of a primitive name (see ShapeDesc), null for an unknown one.
    static engine::MeshPtr PrimitiveMesh(const std::string& mesh);
    // One material per colour and style, shared by every shape that asks for it.
    static engine::MaterialPtr SharedMaterial(const glm::vec4& color, Style style);
    static glm::quat EulerDegrees(const glm::vec3& degrees);

    // The road of a segment as one mesh laid along its path (segment space): the surface with
    // its kerbs, the two lane lines and the verges. Neighbouring stretches share their cross
    // section at each node, mitred, so a bend neither overlaps nor leaves a gap.
    static engine::MeshPtr RoadMesh(const std::vector<glm::vec3>& path, float laneOffset, const glm::vec4& roadColor);
    // The direction a path faces at node i: along the bisector of the stretches that meet there.
    static glm::vec3 PathTangent(const std::vector<glm::vec3>& path, size_t i);
};

}  // namespace game::content
