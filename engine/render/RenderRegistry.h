#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class MeshRenderer;
class Camera;
class Light;

// The render components that are live (active and enabled) in a world, kept up to date by
// the components' enable and disable hooks, so the renderer never walks the scene tree.
class RenderRegistry : public EngineSystem {
public:
    explicit RenderRegistry(World&) {}

    const std::vector<MeshRenderer*>& renderers() const { return m_Renderers.items; }
    const std::vector<Camera*>& cameras() const { return m_Cameras.items; }
    const std::vector<Light*>& lights() const { return m_Lights.items; }

    // Called by the components themselves; `slot` is where the component keeps its index.
    void Add(MeshRenderer& renderer, size_t& slot) { m_Renderers.Add(&renderer, slot); }
    void Remove(MeshRenderer& renderer, size_t& slot) { m_Renderers.Remove(&renderer, slot); }
    void Add(Camera& camera, size_t& slot) { m_Cameras.Add(&camera, slot); }
    void Remove(Camera& camera, size_t& slot) { m_Cameras.Remove(&camera, slot); }
    void Add(Light& light, size_t& slot) { m_Lights.Add(&light, slot); }
    void Remove(Light& light, size_t& slot) { m_Lights.Remove(&light, slot); }

    static constexpr size_t k_NotListed = static_cast<size_t>(-1);

private:
    // Unordered list with O(1) removal: the last entry moves into the hole.
    template <class T>
    struct List {
        std::vector<T*> items;
        std::vector<size_t*> slots;
        void Add(T* item, size_t& slot);
        void Remove(T* item, size_t& slot);
    };

    List<MeshRenderer> m_Renderers;
    List<Camera> m_Cameras;
    List<Light> m_Lights;
};

}  // namespace engine
