#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                      RaycastHit* hit, TriggerQuery triggers) {
    return PhysicsWorld::Current().Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

bool Physics::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask, TriggerQuery triggers) {
    return PhysicsWorld::Current().CheckSphere(center, radius, layerMask, triggers);
}

int Physics::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask, std::span<Collider*> results,
                           TriggerQuery triggers) {
    return PhysicsWorld::Current().OverlapSphere(center, radius, layerMask, results, triggers);
}

int Physics::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                        uint32_t layerMask, std::span<Collider*> results, TriggerQuery triggers) {
    return PhysicsWorld::Current().OverlapBox(center, halfExtents, rotation, layerMask, results, triggers);
}

void Physics::SyncTransforms() { PhysicsWorld::Current().SyncTransforms(); }

}  // namespace engine
