#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// How a surface is shaded. Materials are shared between renderers (std::shared_ptr); changing
// one changes every renderer that holds it. The renderer batches by mesh, not by material,
// so a scene may use as many materials as it likes.
class Material {
public:
    enum class Fog {
        None,      // never fogged (UI-like props, effects)
        Distance,  // fades into the fog colour with distance from the camera (the world)
        Horizon,   // fades into the fog colour towards the horizon (the sky)
    };

    explicit Material(std::string name = "Material", const glm::vec4& color = glm::vec4(1.0f));

    // A lit, fogged surface of that colour.
    static std::shared_ptr<Material> Create(const glm::vec4& color, std::string name = "Material");
    // An unlit material for the sky mesh, fogged towards the horizon.
    static std::shared_ptr<Material> Sky(std::string name = "Sky");

    const std::string& name() const { return m_Name; }

    // Named shader values of this material, by the identifiers of ShaderGlobals::PropertyToID.
    // What a value means is the shader's business; a renderer resolves the names it reads once.
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value);
    // The value under that identifier, or `fallback` when the material has none.
    float GetFloat(int id, float fallback = 0.0f) const;
    bool HasFloat(int id) const;

    glm::vec4 color;       // multiplied with the mesh's vertex colours; alpha below 1 blends
    bool lit = true;       // false: the colour is shown as it is, without light
    Fog fog = Fog::Distance;

private:
    std::string m_Name;
    std::vector<std::pair<int, float>> m_Floats;  // (identifier, value), a handful at most
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
