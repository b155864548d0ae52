#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "host/render/GlObjects.h"
#include "host/render/GpuMeshCache.h"
#include "host/render/ShaderProgram.h"

namespace engine {
class Camera;
}

namespace host {

// Draws the live render components of a world, camera by camera: every renderer on a layer
// the camera sees, lit by the first two directional lights, fogged, bent by the global
// "_CurveStrength" and flashed by the global "_BlinkingValue". A material takes part in each
// through its own value of the same name: "_CurveStrength" 0 keeps it unbent (unset: bent),
// "_BlinkingValue" 1 lets it flash (unset: it does not). Renderers that share a mesh are drawn
// with one instanced call, so the draw calls of a frame grow with the number of distinct
// meshes, not objects.
class SceneRenderer {
public:
    explicit SceneRenderer(const std::string& shaderHeader);

    // Draws into the framebuffer that is bound, of `size` pixels.
    void Render(engine::World& world, glm::ivec2 size);

    struct Stats {
        int drawCalls = 0;
        int instances = 0;
        int triangles = 0;
        int culled = 0;
    };
    const Stats& lastFrame() const { return m_Stats; }
    // The meshes of the last camera's draw calls, in the order they went out (for tests).
    std::vector<engine::MeshId> LastDrawOrder() const;

    // The bend the vertex shader applies, for code that must agree with it (tests, picking).
    static glm::vec3 CurveOffset(const glm::vec3& viewPosition, float curveStrength);
    // Whether any of a mesh's bounding box, placed by `modelView`, lies inside the view: in front
    // of the near plane, short of the far one and inside the side planes given as in
    // CollectItems, each widened by the most the bend (`curveStrength`, 0 unbent) moves it.
    static bool BoxInView(const glm::mat4& modelView, const engine::Mesh& mesh, glm::vec2 sideX, glm::vec2 sideY,
                          float nearPlane, float farPlane, float curveStrength);
    // Whether a sphere in view space lies wholly below the eye's horizontal plane once bent;
    // `up` is the world's up in view space, `curveStrength` 0 for an unbent material.
    static bool WhollyBelowHorizon(const glm::vec3& centre, float radius, const glm::vec3& up, float curveStrength);
    // A point d metres ahead drops by curveStrength * k_BendScale * d^2 and moves left by
    // k_SidewaysBend times as much: the game's 0.01 drops the track 10 m at 100 m.
    static constexpr float k_BendScale = 0.1f;
    // Sort key bits: 62-63 the pass, 61 mirrored, 32-60 the mesh, 0-31 the distance.
    static constexpr int k_MirroredBit = 61;
    static constexpr float k_SidewaysBend = 0.35f;

private:
    // Per-instance data, straight into the instance buffer.
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
        glm::vec4 params;  // lit, blinking, curved, fog kind
    };
    struct DrawItem {
        uint64_t sortKey;  // pass, then mesh, then distance
        float reach;       // distance ahead to the far side of the bounds
        const std::shared_ptr<engine::Mesh>* mesh;
        Instance instance;
    };
    // Items [first, last) of one mesh, pass and winding: one instanced draw.
    struct Run {
        size_t first;
        size_t last;
        float reach;  // the smallest of its items'
        uint64_t group;  // pass and mirroring
    };
    // In drawing order: the sky first, with no depth test (it lies behind everything), opaque
    // meshes over it, blended ones last.
    enum Pass : uint64_t { Sky = 0, Opaque = 1, Transparent = 2 };

    void RenderCamera(engine::World& world, const engine::Camera& camera, glm::ivec2 size);
    // `pixelsPerMetre`: the pixels a metre across the view spans one metre ahead.
    void CollectItems(engine::World& world, const engine::Camera& camera, const glm::mat4& view,
                      const glm::mat4& projection, float curve, float pixelsPerMetre);
    void DrawItems();

    // The shader values read by name, resolved once.
    const int m_CurveStrengthId;
    const int m_BlinkingValueId;
    ShaderProgram m_Program;
    // Uniform locations, looked up once the program is linked.
    GLint m_ViewUniform;
    GLint m_ProjectionUniform;
    GLint m_CurveStrengthUniform;
    GLint m_BlinkingValueUniform;
    GLint m_FogEnabledUniform;
    GLint m_FogColorUniform;
    GLint m_FogParamsUniform;
    GLint m_FogModeUniform;
    GLint m_AmbientUniform;
    GLint m_LightDirectionsUniform;
    GLint m_LightColorsUniform;
    GLint m_CameraPositionUniform;
    GpuMeshCache m_Meshes;
    GlBuffer m_InstanceBuffer;
    size_t m_InstanceCapacity = 0;
    std::vector<DrawItem> m_Items;         // reused every frame
    std::vector<Instance> m_Instances;     // reused every frame
    std::vector<Run> m_Runs;               // reused every frame
    std::vector<engine::Camera*> m_Cameras;
    Stats m_Stats;
    uint64_t m_Frame = 0;
};

}  // namespace host
