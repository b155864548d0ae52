/*
 * Finds the MeshFilter beside a renderer through a cached handle, searching the object again once
 * the cached one is gone.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"

namespace engine {

MeshFilter* MeshRenderer::filter() const {
    if (MeshFilter* cached = m_Filter.Get(); cached && !cached->isDestroyed()) return cached;
    MeshFilter* found = GetComponent<MeshFilter>();
    m_Filter = found;
    return found;
}

}  // namespace engine
