#include "engine/render/Light.h"

#include "engine/core/GameObject.h"

namespace engine {

glm::vec3 Light::direction() const { return glm::normalize(transform().forward()); }

}  // namespace engine
