#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A box of `size` (full edge lengths, in the object's local space) around the collider's centre.
class BoxCollider final : public Collider {
public:
    const glm::vec3& size() const { return m_Size; }
    void SetSize(const glm::vec3& size);

    ColliderShape WorldShape() const override;

private:
    glm::vec3 m_Size{1.0f};
};

}  // namespace engine
