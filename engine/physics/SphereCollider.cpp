/*
 * Turns a local centre and radius into the world sphere that physics tests against.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

void SphereCollider::SetRadius(float radius) {
    m_Radius = radius;
    ShapeChanged();
}

ColliderShape SphereCollider::WorldShape() const {
    const glm::mat4& matrix = transform().localToWorldMatrix();
    // Column lengths are the scales per axis: 1, 2 and 3 turn a radius of 0.5 into 1.5.
    float scale = std::max({glm::length(glm::vec3(matrix[0])), glm::length(glm::vec3(matrix[1])),
                            glm::length(glm::vec3(matrix[2]))});
    glm::vec3 worldCenter = glm::vec3(matrix * glm::vec4(center(), 1.0f));
    return ColliderShape::Of(Sphere{worldCenter, std::abs(m_Radius) * scale});
}

}  // namespace engine
