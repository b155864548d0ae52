#pragma once

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

class MeshFilter;

// Draws the mesh of the object's MeshFilter with a material. It is seen by every camera whose
// culling mask holds the object's layer. Disabling the renderer (or deactivating the object)
// hides it.
class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    explicit MeshRenderer(MaterialPtr material) : m_Material(std::move(material)) {}
    ~MeshRenderer() override;

    const MaterialPtr& material() const { return m_Material; }
    void SetMaterial(MaterialPtr material) { m_Material = std::move(material); }

    // The filter next to this renderer; null when the object has none.
    MeshFilter* filter() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    MaterialPtr m_Material;
    RenderRegistry* m_Registry = nullptr;
    size_t m_RegistrySlot = RenderRegistry::k_NotListed;
    mutable Handle<MeshFilter> m_Filter;  // looked up once, again when it is gone
};

}  // namespace engine
