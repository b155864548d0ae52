#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A sphere of `radius` (in the object's local space) around the collider's centre. Under a
// non-uniform scale it grows with the largest axis, so that it stays a sphere.
class SphereCollider final : public Collider {
public:
    float radius() const { return m_Radius; }
    void SetRadius(float radius);

    ColliderShape WorldShape() const override;

private:
    float m_Radius = 0.5f;
};

}  // namespace engine
