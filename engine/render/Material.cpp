/*
 * Creates materials and stores their shader values as an unsorted list of pairs, searched
 * linearly. SetFloat overwrites an existing entry, so an identifier appears at most once.
 */
#include "engine/render/Material.h"

#include <algorithm>

#include "engine/render/ShaderGlobals.h"

namespace engine {

Material::Material(std::string name, const glm::vec4& color_) : color(color_), m_Name(std::move(name)) {}

std::shared_ptr<Material> Material::Create(const glm::vec4& color, std::string name) {
    return std::make_shared<Material>(std::move(name), color);
}

std::shared_ptr<Material> Material::Sky(std::string name) {
    // White leaves the sky mesh's vertex colours unchanged, since the two are multiplied.
    auto sky = std::make_shared<Material>(std::move(name), glm::vec4(1.0f));
    sky->lit = false;
    sky->fog = Fog::Horizon;
    return sky;
}

void Material::SetFloat(int id, float value) {
    // A negative identifier is ignored, so a later GetFloat with it returns the fallback.
    if (id < 0) return;
    auto found = std::find_if(m_Floats.begin(), m_Floats.end(), [id](const auto& entry) { return entry.first == id; });
    if (found != m_Floats.end())
        found->second = value;
    else
        m_Floats.emplace_back(id, value);
}

// Looks the name up on every call; frequent callers can keep the identifier instead.
void Material::SetFloat(std::string_view name, float value) { SetFloat(ShaderGlobals::PropertyToID(name), value); }

float Material::GetFloat(int id, float fallback) const {
    for (const auto& [key, value] : m_Floats)
        if (key == id) return value;
    return fallback;
}

bool Material::HasFloat(int id) const {
    return std::any_of(m_Floats.begin(), m_Floats.end(), [id](const auto& entry) { return entry.first == id; });
}

}  // namespace engine
