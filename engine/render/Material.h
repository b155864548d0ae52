#pragma once

#include <memory>
#include <string>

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

    // A lit, fogged, curved surface of that colour.
    static std::shared_ptr<Material> Create(const glm::vec4& color, std::string name = "Material");
    // An unlit, unbent material for the sky mesh: horizon fog, no curve.
    static std::shared_ptr<Material> Sky(std::string name = "Sky");

    const std::string& name() const { return m_Name; }

    glm::vec4 color;       // multiplied with the mesh's vertex colours; alpha below 1 blends
    bool lit = true;       // false: the colour is shown as it is, without light
    bool blinking = false; // takes part in the "_BlinkingValue" flash (the runner's materials)
    bool curved = true;    // bent by "_CurveStrength" with distance from the camera
    Fog fog = Fog::Distance;

private:
    std::string m_Name;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
