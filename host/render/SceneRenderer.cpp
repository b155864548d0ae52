#include "host/render/SceneRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ShaderGlobals.h"

namespace host {

namespace {

// Everything is worked out per vertex: a run's flat-shaded props and subdivided track gain
// nothing from per-pixel light, and a trivial fragment stage keeps software rendering fast.
constexpr const char* k_VertexShader = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec4 i_Model0;
layout(location = 4) in vec4 i_Model1;
layout(location = 5) in vec4 i_Model2;
layout(location = 6) in vec4 i_Model3;
layout(location = 7) in vec4 i_Color;
layout(location = 8) in vec4 i_Params;  // lit, the material's "_BlinkingValue" and "_CurveStrength", fog kind (0 none, 1 distance, 2 horizon)

uniform mat4 u_View;
uniform mat4 u_Projection;
uniform vec3 u_CameraPosition;
uniform float u_CurveStrength;
uniform float u_BlinkingValue;
uniform float u_FogEnabled;
uniform vec4 u_FogColor;
uniform vec4 u_FogParams;  // start, end, density
uniform int u_FogMode;     // 0 linear, 1 exponential, 2 exponential squared
uniform vec3 u_Ambient;
uniform vec3 u_LightDirections[2];
uniform vec3 u_LightColors[2];

out vec4 v_Color;

const float k_SidewaysBend = 0.35;
const float k_BendScale = 0.1;  // "_CurveStrength" 0.01 drops a point 100 m ahead by 10 m

float FogAmount(float distance) {
    float visible;
    if (u_FogMode == 0) {
        float span = u_FogParams.y - u_FogParams.x;
        visible = span > 0.0 ? (u_FogParams.y - distance) / span : step(distance, u_FogParams.y);
    } else if (u_FogMode == 1) {
        visible = exp(-u_FogParams.z * distance);
    } else {
        float d = u_FogParams.z * distance;
        visible = exp(-d * d);
    }
    return 1.0 - clamp(visible, 0.0, 1.0);
}

void main() {
    mat4 model = mat4(i_Model0, i_Model1, i_Model2, i_Model3);
    vec4 world = model * vec4(a_Position, 1.0);
    vec4 view = u_View * world;

    // The curved world: bend down and sideways with the square of the distance ahead.
    if (i_Params.z > 0.5) {
        float ahead = max(-view.z, 0.0);
        float bend = u_CurveStrength * k_BendScale * ahead * ahead;
        view.y -= bend;
        view.x -= bend * k_SidewaysBend;
    }
    gl_Position = u_Projection * view;

    vec4 color = i_Color * a_Color;
    if (i_Params.x > 0.5) {
        // Normals through the inverse transpose of a rotation-and-scale matrix: divide by the
        // squared axis lengths, then rotate.
        mat3 m = mat3(model);
        vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
        vec3 n = normalize(m * (a_Normal / max(scale2, vec3(1e-8))));
        vec3 light = u_Ambient;
        for (int i = 0; i < 2; ++i) light += u_LightColors[i] * max(dot(n, -u_LightDirections[i]), 0.0);
        color.rgb *= light;
    }
    if (i_Params.y > 0.5) color.rgb = mix(color.rgb, vec3(1.0), 0.7 * clamp(u_BlinkingValue, 0.0, 1.0));

    float fog = 0.0;
    if (u_FogEnabled > 0.5) {
        if (i_Params.w > 1.5) {
            // The sky: fog thickest at the horizon, thinning towards the zenith.
            vec3 toPoint = normalize(world.xyz - u_CameraPosition);
            fog = 1.0 - smoothstep(0.0, 0.35, toPoint.y);
        } else if (i_Params.w > 0.5) {
            fog = FogAmount(length(view.xyz));
        }
    }
    v_Color = vec4(mix(color.rgb, u_FogColor.rgb, fog), color.a);
}
)";

constexpr const char* k_FragmentShader = R"(
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = v_Color; }
)";

constexpr GLuint k_FirstInstanceAttribute = 3;
// Props up to this bounding radius (fence posts, lamp heads, coins) vanish once wholly in the
// fog; larger ones stay, as their fog-coloured outline still shows against the sky.
constexpr float k_FoggedPropRadius = 1.0f;
constexpr int k_InstanceAttributes = 6;
// A coarser version of a mesh is drawn where its outline lies within this many pixels of the
// mesh's own: no one can tell which of the two is on screen.
constexpr float k_MaxOutlineErrorPixels = 1.0f;  // four matrix columns, colour, params

float FogKind(engine::Material::Fog fog) {
    switch (fog) {
    case engine::Material::Fog::None: return 0.0f;
    case engine::Material::Fog::Distance: return 1.0f;
    case engine::Material::Fog::Horizon: return 2.0f;
    }
    return 1.0f;
}

// Positive floats keep their order as unsigned integers.
uint32_t DistanceBits(float distance) { return std::bit_cast<uint32_t>(std::max(distance, 0.0f)); }

}  // namespace

SceneRenderer::SceneRenderer(const std::string& shaderHeader)
    : m_CurveStrengthId(engine::ShaderGlobals::PropertyToID("_CurveStrength")),
      m_BlinkingValueId(engine::ShaderGlobals::PropertyToID("_BlinkingValue")),
      m_Program(shaderHeader, k_VertexShader, k_FragmentShader) {
    // Every uniform of the vertex stage, a line per concern: camera, bend and blink, fog, light.
    const std::pair<GLint*, const char*> uniforms[] = {
        {&m_ViewUniform, "u_View"}, {&m_ProjectionUniform, "u_Projection"}, {&m_CameraPositionUniform, "u_CameraPosition"},
        {&m_CurveStrengthUniform, "u_CurveStrength"}, {&m_BlinkingValueUniform, "u_BlinkingValue"},
        {&m_FogEnabledUniform, "u_FogEnabled"}, {&m_FogColorUniform, "u_FogColor"}, {&m_FogParamsUniform, "u_FogParams"},
        {&m_FogModeUniform, "u_FogMode"},
        {&m_AmbientUniform, "u_Ambient"}, {&m_LightDirectionsUniform, "u_LightDirections"}, {&m_LightColorsUniform, "u_LightColors"},
    };
    for (const auto& [location, name] : uniforms) *location = m_Program.Uniform(name);
}

std::vector<engine::MeshId> SceneRenderer::LastDrawOrder() const {
    std::vector<engine::MeshId> order;
    for (const Run& run : m_Runs) order.push_back((*m_Items[run.first].mesh)->id());
    return order;
}

bool SceneRenderer::WhollyBelowHorizon(const glm::vec3& centre, float radius, const glm::vec3& up, float curveStrength) {
    float top = glm::dot(centre, up) + radius;
    if (curveStrength != 0.0f) {
        // The bend lowers (or, bending the other way, raises) every point of the sphere by at
        // least its least and at most its greatest bend.
        const float nearest = std::max(-centre.z - radius, 0.0f), furthest = std::max(-centre.z + radius, 0.0f);
        const float lean = up.y - k_SidewaysBend * std::abs(up.x);
        if (curveStrength > 0.0f && lean > 0.0f)
            top -= curveStrength * k_BendScale * nearest * nearest * lean;
        else
            top += std::abs(curveStrength) * k_BendScale * furthest * furthest * (std::abs(up.y) + k_SidewaysBend * std::abs(up.x));
    }
    return top < 0.0f;
}

bool SceneRenderer::BoxInView(const glm::mat4& modelView, const engine::Mesh& mesh, glm::vec2 sideX, glm::vec2 sideY,
                              float nearPlane, float farPlane, float curveStrength) {
    // The box's centre and half axes in view space; over its corners a linear function f
    // ranges over f(centre) -+ (|f(x)| + |f(y)| + |f(z)|).
    const glm::vec3 centre = glm::vec3(modelView * glm::vec4(mesh.boundsCenter(), 1.0f));
    const glm::vec3 half = (mesh.boundsMax() - mesh.boundsMin()) * 0.5f;
    const glm::vec3 axes[3] = {glm::vec3(modelView[0]) * half.x, glm::vec3(modelView[1]) * half.y,
                               glm::vec3(modelView[2]) * half.z};
    auto extent = [&](glm::vec3 n) { return std::abs(glm::dot(n, axes[0])) + std::abs(glm::dot(n, axes[1])) + std::abs(glm::dot(n, axes[2])); };
    const float depth = extent({0.0f, 0.0f, 1.0f});
    const float furthest = -centre.z + depth;
    if (furthest <= nearPlane || -centre.z - depth >= farPlane) return false;
    // The bend moves a vertex across the view by up to its bend at the box's far end.
    const float reach = std::max(furthest, 0.0f);
    const float margin = std::abs(curveStrength) * k_BendScale * reach * reach * (1.0f + k_SidewaysBend);
    // Side planes through the eye, outward normals (the view looks down -z).
    for (const glm::vec3 n : {glm::vec3(sideX.x, 0.0f, sideX.y), glm::vec3(-sideX.x, 0.0f, sideX.y),
                              glm::vec3(0.0f, sideY.x, sideY.y), glm::vec3(0.0f, -sideY.x, sideY.y)})
        if (glm::dot(n, centre) - extent(n) >= margin) return false;
    return true;
}

glm::vec3 SceneRenderer::CurveOffset(const glm::vec3& viewPosition, float curveStrength) {
    const float ahead = std::max(-viewPosition.z, 0.0f);
    const float bend = curveStrength * k_BendScale * ahead * ahead;
    return {-bend * k_SidewaysBend, -bend, 0.0f};
}

void SceneRenderer::Render(engine::World& world, glm::ivec2 size) {
    m_Stats = {};
    if (size.x <= 0 || size.y <= 0) return;
    const auto cameras = world.Components<engine::Camera>();
    m_Cameras.assign(cameras.begin(), cameras.end());
    std::stable_sort(m_Cameras.begin(), m_Cameras.end(),
                     [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });

    glViewport(0, 0, size.x, size.y);
    if (m_Cameras.empty()) {
        // Nothing looks at the scene: show the sky colour rather than last frame's garbage.
        const glm::vec4 sky = world.System<engine::RenderSettings>().skyColor;
        glClearColor(sky.r, sky.g, sky.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (engine::Camera* camera : m_Cameras) RenderCamera(world, *camera, size);
    glBindVertexArray(0);
    if (++m_Frame % 600 == 0) m_Meshes.Sweep();
}

void SceneRenderer::RenderCamera(engine::World& world, const engine::Camera& camera, glm::ivec2 size) {
    const glm::vec4 rect = glm::clamp(camera.viewport, glm::vec4(0.0f), glm::vec4(1.0f));
    const int x = static_cast<int>(std::lround(rect.x * size.x));
    const int y = static_cast<int>(std::lround(rect.y * size.y));
    const int w = static_cast<int>(std::lround(rect.z * size.x));
    const int h = static_cast<int>(std::lround(rect.w * size.y));
    if (w <= 0 || h <= 0) return;
    glViewport(x, y, w, h);
    // Only a camera that covers part of the screen clears with a scissor: a scissored clear
    // is far slower than a whole one on tiled and software renderers.
    const bool partial = x > 0 || y > 0 || w < size.x || h < size.y;
    if (partial) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
    }

    const auto& settings = world.System<engine::RenderSettings>();
    GLbitfield clear = GL_DEPTH_BUFFER_BIT;
    if (camera.clearFlags != engine::Camera::ClearFlags::DepthOnly) {
        const glm::vec4 color =
            camera.clearFlags == engine::Camera::ClearFlags::Skybox ? settings.skyColor : camera.backgroundColor;
        glClearColor(color.r, color.g, color.b, 1.0f);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    glDepthMask(GL_TRUE);
    glClear(clear);
    glDisable(GL_SCISSOR_TEST);

    const glm::mat4 view = camera.viewMatrix();
    const glm::mat4 projection = camera.projectionMatrix(static_cast<float>(w) / static_cast<float>(h));
    auto& globals = world.System<engine::ShaderGlobals>();
    const float curve = globals.Get(m_CurveStrengthId);

    // A metre across the view, one metre ahead, spans this many of the viewport's pixels.
    const float pixelsPerMetre = projection[1][1] * static_cast<float>(h) * 0.5f;
    CollectItems(world, camera, view, projection, curve, pixelsPerMetre);
    if (m_Items.empty()) return;

    m_Program.Use();
    glUniformMatrix4fv(m_ViewUniform, 1, GL_FALSE, &view[0][0]);
    glUniformMatrix4fv(m_ProjectionUniform, 1, GL_FALSE, &projection[0][0]);
    const glm::vec3 eye = camera.transform().position();
    glUniform3f(m_CameraPositionUniform, eye.x, eye.y, eye.z);
    glUniform1f(m_CurveStrengthUniform, curve);
    glUniform1f(m_BlinkingValueUniform, globals.Get(m_BlinkingValueId));
    glUniform1f(m_FogEnabledUniform, settings.fog ? 1.0f : 0.0f);
    glUniform4f(m_FogColorUniform, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b, settings.fogColor.a);
    glUniform4f(m_FogParamsUniform, settings.fogStartDistance, settings.fogEndDistance, settings.fogDensity, 0.0f);
    glUniform1i(m_FogModeUniform, static_cast<int>(settings.fogMode));
    glUniform3f(m_AmbientUniform, settings.ambientLight.r, settings.ambientLight.g, settings.ambientLight.b);
    glm::vec3 directions[2] = {glm::vec3(0, -1, 0), glm::vec3(0, -1, 0)};
    glm::vec3 colors[2] = {glm::vec3(0.0f), glm::vec3(0.0f)};
    int lightCount = 0;
    for (const engine::Light* light : world.Components<engine::Light>()) {
        if (lightCount == 2) break;
        directions[lightCount] = light->direction();
        colors[lightCount] = light->color * light->intensity;
        ++lightCount;
    }
    glUniform3fv(m_LightDirectionsUniform, 2, &directions[0][0]);
    glUniform3fv(m_LightColorsUniform, 2, &colors[0][0]);

    DrawItems();
}

void SceneRenderer::CollectItems(engine::World& world, const engine::Camera& camera, const glm::mat4& view,
                                 const glm::mat4& projection, float curve, float pixelsPerMetre) {
    m_Items.clear();
    m_Runs.clear();
    const float farPlane = camera.farClipPlane;
    // Side planes of the view frustum in view space, from the projection's scale factors.
    const float sx = projection[0][0], sy = projection[1][1];
    const glm::vec2 sideX = glm::normalize(glm::vec2(sx, 1.0f));  // outward n = (±sideX.x, 0, sideX.y)
    const glm::vec2 sideY = glm::normalize(glm::vec2(sy, 1.0f));
    // Linear fog ends in the plain fog colour. The bend moves vertices across the view, never
    // along it, so a prop whose bounds lie wholly further ahead than the fog's end is drawn
    // in nothing but fog: a small one is lost against the fogged ground and the foggy horizon
    // behind it (or hidden below the bend's crest) and need not be drawn at all. A large one
    // (a house, a far stretch of road) is lost as well once it lies wholly below the horizon,
    // where the sky behind it is fog too; above it, its outline would show against the sky.
    const auto& settings = world.System<engine::RenderSettings>();
    const bool fogEnds = settings.fog && settings.fogMode == engine::RenderSettings::FogMode::Linear &&
                         settings.fogEndDistance > settings.fogStartDistance;
    // The world's up in view space, for the height of a point over the eye's horizontal plane.
    const glm::vec3 up = glm::normalize(glm::mat3(view) * glm::vec3(0.0f, 1.0f, 0.0f));

    for (engine::MeshRenderer* renderer : world.Components<engine::MeshRenderer>()) {
        const engine::GameObject& object = renderer->gameObject();
        if (!camera.SeesLayer(object.layer())) continue;
        const engine::Material* material = renderer->material().get();
        const engine::MeshFilter* filter = renderer->filter();
        if (!material || !filter || !filter->mesh() || filter->mesh()->indices.empty()) continue;
        const engine::Mesh& mesh = *filter->mesh();

        const glm::mat4& model = object.transform().localToWorldMatrix();
        const glm::mat4 modelView = view * model;
        const glm::vec3 centre = glm::vec3(modelView * glm::vec4(mesh.boundsCenter(), 1.0f));
        const glm::vec3 axisScale(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                  glm::length(glm::vec3(model[2])));
        const float scale = std::max({axisScale.x, axisScale.y, axisScale.z});
        const float ahead = -centre.z;
        float radius = mesh.boundsRadius() * scale;
        const float curved = material->GetFloat(m_CurveStrengthId, 1.0f);
        if (fogEnds && material->fog == engine::Material::Fog::Distance && ahead - radius > settings.fogEndDistance &&
            (radius <= k_FoggedPropRadius || WhollyBelowHorizon(centre, radius, up, curved > 0.5f ? curve : 0.0f))) {
            ++m_Stats.culled;
            continue;
        }
        // The bend moves far vertices by up to curve * distance^2: widen the sphere by as much.
        if (curved > 0.5f) {
            const float reach = std::max(ahead + radius, 0.0f);
            radius += std::abs(curve) * k_BendScale * reach * reach * (1.0f + k_SidewaysBend);
        }
        const bool visible = ahead + radius > camera.nearClipPlane && ahead - radius < farPlane &&
                             sideX.x * centre.x + sideX.y * centre.z < radius &&
                             -sideX.x * centre.x + sideX.y * centre.z < radius &&
                             sideY.x * centre.y + sideY.y * centre.z < radius &&
                             -sideY.x * centre.y + sideY.y * centre.z < radius;
        if (!visible || !BoxInView(modelView, mesh, sideX, sideY, camera.nearClipPlane, farPlane, curved > 0.5f ? curve : 0.0f)) {
            ++m_Stats.culled;
            continue;
        }

        // Small on screen: a coarser version shows the same outline to within a pixel and costs a fraction.
        const std::shared_ptr<engine::Mesh>* drawn = &filter->mesh();
        if (!mesh.coarser.empty()) {
            const float nearest = std::max(ahead - mesh.boundsRadius() * scale, camera.nearClipPlane);
            if (const size_t level = mesh.DetailLevel(axisScale * (pixelsPerMetre / nearest), k_MaxOutlineErrorPixels))
                drawn = &mesh.coarser[level - 1].mesh;
        }

        const bool transparent = material->color.a < 0.999f;
        const Pass pass = transparent ? Transparent : material->fog == engine::Material::Fog::Horizon ? Sky : Opaque;
        const uint32_t distance = DistanceBits(ahead);
        // A mirrored object (negative scale) winds its faces the other way round on screen,
        // so it goes into runs of its own, drawn with the front face flipped.
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        uint64_t key = static_cast<uint64_t>(pass) << 62 | static_cast<uint64_t>(mirrored) << k_MirroredBit;
        if (pass == Transparent)
            key |= static_cast<uint64_t>(~distance);  // back to front
        else
            key |= (((*drawn)->id().value() & 0x1FFFFFFFull) << 32) | distance;  // by mesh, then front to back
        m_Items.push_back({key, ahead + radius, drawn,
                           {model, material->color,
                            glm::vec4(material->lit ? 1.0f : 0.0f, material->GetFloat(m_BlinkingValueId, 0.0f),
                                      curved, FogKind(material->fog))}});
    }
    std::sort(m_Items.begin(), m_Items.end(), [](const DrawItem& a, const DrawItem& b) { return a.sortKey < b.sortKey; });
}

void SceneRenderer::DrawItems() {
    m_Instances.clear();
    for (const DrawItem& item : m_Items) m_Instances.push_back(item.instance);
    glBindBuffer(GL_ARRAY_BUFFER, m_InstanceBuffer.name());
    const size_t bytes = m_Instances.size() * sizeof(Instance);
    if (bytes > m_InstanceCapacity) m_InstanceCapacity = std::max(bytes, m_InstanceCapacity * 2);
    // Fresh storage each frame (orphaning), so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_InstanceCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_Instances.data());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind outward faces counter-clockwise in the left-handed scene; the mirrored view
    // turns that into clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    // One run per mesh, pass and winding. Opaque runs go nearest far side first: a prop in
    // front of the ground is drawn before it, so the ground's hidden pixels fail the depth
    // test instead of being shaded and then covered.
    m_Runs.clear();
    for (size_t first = 0; first < m_Items.size();) {
        const uint64_t group = m_Items[first].sortKey >> k_MirroredBit;
        Run run{first, first + 1, m_Items[first].reach, group};
        while (run.last < m_Items.size() && m_Items[run.last].mesh->get() == m_Items[first].mesh->get() &&
               (m_Items[run.last].sortKey >> k_MirroredBit) == group)
            run.reach = std::min(run.reach, m_Items[run.last++].reach);
        m_Runs.push_back(run);
        first = run.last;
    }
    const auto opaqueBegin = std::find_if(m_Runs.begin(), m_Runs.end(), [](const Run& r) { return (r.group >> 1) == Opaque; });
    const auto opaqueEnd = std::find_if(opaqueBegin, m_Runs.end(), [](const Run& r) { return (r.group >> 1) != Opaque; });
    // Ties keep the mesh order, so equal runs never swap from frame to frame (std::sort: no
    // temporary buffer, unlike stable_sort).
    std::sort(opaqueBegin, opaqueEnd,
              [](const Run& a, const Run& b) { return a.reach < b.reach || (a.reach == b.reach && a.first < b.first); });

    bool blending = false;
    bool flipped = false;
    bool depthTest = true;
    for (const Run& run : m_Runs) {
        const auto& mesh = *m_Items[run.first].mesh;
        const size_t first = run.first, last = run.last;
        const uint64_t pass = run.group >> 1;
        const bool mirrored = (run.group & 1) != 0;
        // The sky lies behind everything and is drawn before anything: it needs neither the
        // depth test nor depth writes, which cost a software rasteriser close to half of
        // each pixel.
        if ((pass != Sky) != depthTest) {
            depthTest = pass != Sky;
            depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glDepthMask(depthTest ? GL_TRUE : GL_FALSE);
        }
        if (mirrored != flipped) {
            glFrontFace(mirrored ? GL_CCW : GL_CW);
            flipped = mirrored;
        }
        if (pass == Transparent && !blending) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            blending = true;
        }
        GpuMeshCache::GpuMesh& gpu = m_Meshes.Bind(mesh);
        // GL 3.3 and ES 3.0 have no base instance: point the instance attributes at this run.
        glBindBuffer(GL_ARRAY_BUFFER, m_InstanceBuffer.name());
        const auto base = static_cast<uintptr_t>(first * sizeof(Instance));
        for (int a = 0; a < k_InstanceAttributes; ++a) {
            const GLuint location = k_FirstInstanceAttribute + a;
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + a * sizeof(glm::vec4)));
            glVertexAttribDivisor(location, 1);
        }
        glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(last - first));
        ++m_Stats.drawCalls;
        m_Stats.instances += static_cast<int>(last - first);
        m_Stats.triangles += static_cast<int>(last - first) * gpu.indexCount / 3;
    }
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

}  // namespace host
