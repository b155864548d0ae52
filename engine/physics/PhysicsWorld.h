#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/physics/ColliderShape.h"
#include "engine/physics/DynamicAabbTree.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class Transform;

// The colliders of a world, their broad phase, the queries and the trigger contacts.
//
// Colliders are in the broad phase exactly while they are in the world's list of live
// colliders (World::Components<Collider>): physics watches that list. Every collider keeps a copy of its world shape,
// refreshed when its transform reports a change through the transform change feed or when its
// own fields change. The feed is drained before each query and each physics step, so queries
// always see the scene as it stands, including objects placed a moment ago, the cost follows
// what moved rather than how many colliders exist, and no collider needs to be declared as
// moving: the runner, patrolling obstacles and magnetised coins are noticed because they move.
//
// Trigger contacts: a pair fires once when it starts to overlap and at least one side is a
// trigger. Only colliders that moved, changed or joined since the last step are tested
// against the tree; a pair where neither side changed cannot have changed either, so it
// keeps its state for free. A contact ends when the pair separates or a side leaves the world.
//
// Colliders whose destroy is pending are left out of queries and contacts: for the game they
// are gone already.
class PhysicsWorld : public EngineSystem, private IComponentListWatcher {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                 RaycastHit* hit, TriggerQuery triggers);
    bool CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask, TriggerQuery triggers);
    int OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask, std::span<Collider*> results,
                      TriggerQuery triggers);
    int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                   uint32_t layerMask, std::span<Collider*> results, TriggerQuery triggers);

    // Brings every collider's shape up to date with its transform. Queries and steps call it.
    void SyncTransforms();

    void FixedStep() override;

    size_t colliderCount() const { return m_Tree.leafCount(); }  // the live colliders
    const DynamicAabbTree& broadPhase() const { return m_Tree; }

private:
    friend class Collider;

    struct Proxy {
        Collider* collider = nullptr;  // null while the slot is free
        ColliderShape shape;
        Aabb bounds;
        int32_t leaf = DynamicAabbTree::k_Null;
        bool isTrigger = false;
        bool changed = false;  // moved, reshaped or joined since the last step
    };

    // Two proxies in contact, the smaller id first.
    struct Pair {
        int32_t a;
        int32_t b;
        auto operator<=>(const Pair&) const = default;
    };
    struct Entered {
        Handle<Collider> a;
        Handle<Collider> b;
    };

    void OnListed(Component& component) override;
    void OnUnlisted(Component& component) override;
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Refresh(Collider& collider);
    void Update(int32_t id);
    void MarkChanged(int32_t id);
    bool Findable(const Proxy& proxy, uint32_t layerMask, TriggerQuery triggers) const;
    template <class Shape>
    int Overlap(const Shape& shape, uint32_t layerMask, std::span<Collider*> results, TriggerQuery triggers);
    void FindEnteredContacts();
    void DeliverEnteredContacts();


    World& m_World;
    DynamicAabbTree m_Tree;
    std::vector<Proxy> m_Proxies;
    std::vector<GameObject*> m_MovedObjects;  // reused by SyncTransforms
    std::vector<int32_t> m_FreeProxies;
    std::vector<int32_t> m_Changed;
    std::vector<Pair> m_Contacts;  // sorted
    std::vector<Pair> m_Found;
    std::vector<Pair> m_NextContacts;
    std::vector<Entered> m_Entered;
};

}  // namespace engine
