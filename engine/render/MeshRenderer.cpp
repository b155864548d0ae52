#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"

namespace engine {

MeshRenderer::~MeshRenderer() {
    // World teardown skips the hooks; leave the list clean all the same.
    if (m_Registry) m_Registry->Remove(*this, m_RegistrySlot);
}

MeshFilter* MeshRenderer::filter() const {
    if (MeshFilter* cached = m_Filter.Get(); cached && !cached->IsDestroyed()) return cached;
    MeshFilter* found = GetComponent<MeshFilter>();
    m_Filter = found;
    return found;
}

void MeshRenderer::OnEnable() {
    m_Registry = &world().System<RenderRegistry>();
    m_Registry->Add(*this, m_RegistrySlot);
}

void MeshRenderer::OnDisable() {
    if (m_Registry) m_Registry->Remove(*this, m_RegistrySlot);
}

}  // namespace engine
