/*
 * Builds the world box afresh from the current transform on each call, halving edge lengths into
 * half extents.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Transform.h"

namespace engine {

void BoxCollider::SetSize(const glm::vec3& size) {
    m_Size = size;
    ShapeChanged();
}

ColliderShape BoxCollider::WorldShape() const {
    return ColliderShape::Of(OrientedBox::FromMatrix(transform().localToWorldMatrix(), center(), m_Size * 0.5f));
}

}  // namespace engine
