#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/Aabb.h"
#include "engine/physics/ColliderShape.h"

namespace engine {

class PhysicsWorld;

// A shape on a scene object that physics queries and trigger contacts can find. It is in the
// physics world exactly while it is active and enabled; the object's layer decides which
// layer masks see it. The shape follows the object's transform (position, rotation, scale).
class Collider : public Component {
public:
    using ListedAs = Collider;  // world.Components<Collider>() lists the live ones, boxes and spheres alike

    ~Collider() override;

    // A trigger reports contacts but is not solid; queries may leave triggers out.
    bool isTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool isTrigger);
    // Offset of the shape from the object's origin, in the object's local space.
    const glm::vec3& center() const { return m_Center; }
    void SetCenter(const glm::vec3& center);
    int layer() const;

    // The shape where the transform places it now, and its world box.
    virtual ColliderShape WorldShape() const = 0;
    Aabb bounds() const { return WorldShape().bounds(); }

protected:
    Collider() = default;
    // Subclasses call this after changing their own shape fields.
    void ShapeChanged();

    void OnEnable() final;

private:
    friend class PhysicsWorld;

    glm::vec3 m_Center{0.0f};
    bool m_IsTrigger = false;
    PhysicsWorld* m_Physics = nullptr;  // set while registered
    int32_t m_Proxy = -1;
};

}  // namespace engine
