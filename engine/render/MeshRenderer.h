#pragma once

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class MeshFilter;

// Draws the mesh of the object's MeshFilter with a material. It is seen by every camera whose
// culling mask holds the object's layer. Disabling the renderer (or deactivating the object)
// hides it.
class MeshRenderer : public Component {
public:
    using ListedAs = MeshRenderer;  // world.Components<MeshRenderer>() lists the live ones

    MeshRenderer() = default;
    explicit MeshRenderer(MaterialPtr material) : m_Material(std::move(material)) {}

    const MaterialPtr& material() const { return m_Material; }
    void SetMaterial(MaterialPtr material) { m_Material = std::move(material); }

    // The filter next to this renderer; null when the object has none.
    MeshFilter* filter() const;

private:
    MaterialPtr m_Material;
    mutable Handle<MeshFilter> m_Filter;  // looked up once, again when it is gone
};

}  // namespace engine
