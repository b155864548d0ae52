/*
 * Forwards the static physics calls to the PhysicsWorld of whichever world is current when the
 * call is made. The world is looked up each time and no reference is kept, so a change of world
 * takes effect on the next call.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

// The facade acts on the current world's physics, created on first use.
PhysicsWorld& CurrentPhysics() { return World::Current().System<PhysicsWorld>(); }

}  // namespace

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                      RaycastHit* hit, TriggerQuery triggers) {
    return CurrentPhysics().Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

bool Physics::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask, TriggerQuery triggers) {
    return CurrentPhysics().CheckSphere(center, radius, layerMask, triggers);
}

int Physics::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask, std::span<Collider*> results,
                           TriggerQuery triggers) {
    return CurrentPhysics().OverlapSphere(center, radius, layerMask, results, triggers);
}

// The rotation need not be unit length, as PhysicsWorld normalises it before building the box.
int Physics::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                        uint32_t layerMask, std::span<Collider*> results, TriggerQuery triggers) {
    return CurrentPhysics().OverlapBox(center, halfExtents, rotation, layerMask, results, triggers);
}

// After this, a query finds nothing left to update unless something moves in between.
void Physics::SyncTransforms() { CurrentPhysics().SyncTransforms(); }

}  // namespace engine
