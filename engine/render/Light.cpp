/*
 * Adds a light to its world's RenderRegistry when enabled, asks for its removal when disabled or
 * destroyed, and takes its unit direction from the transform.
 */
#include "engine/render/Light.h"

#include "engine/core/GameObject.h"

namespace engine {

Light::~Light() {
    if (m_Registry) m_Registry->Remove(*this, m_RegistrySlot);
}

glm::vec3 Light::direction() const { return glm::normalize(transform().forward()); }

void Light::OnEnable() {
    m_Registry = &world().System<RenderRegistry>();
    m_Registry->Add(*this, m_RegistrySlot);
}

void Light::OnDisable() {
    if (m_Registry) m_Registry->Remove(*this, m_RegistrySlot);
}

}  // namespace engine
