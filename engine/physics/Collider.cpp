#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Collider::~Collider() {
    // A world torn down without hooks still must not leave the broad phase pointing here.
    if (m_Physics) m_Physics->Remove(*this);
}

void Collider::SetIsTrigger(bool isTrigger) {
    if (m_IsTrigger == isTrigger) return;
    m_IsTrigger = isTrigger;
    ShapeChanged();
}

void Collider::SetCenter(const glm::vec3& center) {
    m_Center = center;
    ShapeChanged();
}

int Collider::layer() const { return gameObject().layer(); }

void Collider::ShapeChanged() {
    if (m_Physics) m_Physics->Refresh(*this);
}

// Physics follows the list of live colliders; the first one brings physics into being.
void Collider::OnEnable() { world().System<PhysicsWorld>(); }

}  // namespace engine
