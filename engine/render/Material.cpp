#include "engine/render/Material.h"

namespace engine {

Material::Material(std::string name, const glm::vec4& color_) : color(color_), m_Name(std::move(name)) {}

std::shared_ptr<Material> Material::Create(const glm::vec4& color, std::string name) {
    return std::make_shared<Material>(std::move(name), color);
}

std::shared_ptr<Material> Material::Sky(std::string name) {
    auto sky = std::make_shared<Material>(std::move(name), glm::vec4(1.0f));
    sky->lit = false;
    sky->curved = false;
    sky->fog = Fog::Horizon;
    return sky;
}

}  // namespace engine
