#pragma once

#include <cstddef>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

// A directional light shining along its transform's forward axis. The renderer uses the
// first two live lights.
class Light : public Component {
public:
    Light() = default;
    ~Light() override;

    glm::vec3 color{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;

    // The direction light travels in, in world space.
    glm::vec3 direction() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    RenderRegistry* m_Registry = nullptr;
    size_t m_RegistrySlot = RenderRegistry::k_NotListed;
};

}  // namespace engine
