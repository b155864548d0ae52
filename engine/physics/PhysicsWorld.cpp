/*
 * Mirrors each live collider in a proxy slot that holds its world shape and bounds, and answers
 * queries and finds trigger contacts from those copies. The slot index is the id stored in the
 * tree and in the contact pairs, and the collider keeps it in m_Proxy. Joins, moves and edits mark
 * a proxy as changed, and the marks pile up until the next FixedStep. That step syncs, compares
 * the contacts with the previous ones, and only then calls game code, so callbacks never run while
 * the tree or the contact lists are being walked.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"

namespace engine {

PhysicsWorld::PhysicsWorld(World& world) : m_World(world) {
    // The step's lists grow to what a busy scene needs once and keep that room; start with some.
    constexpr size_t k_ExpectedContacts = 64;
    for (auto* pairs : {&m_Contacts, &m_Found, &m_NextContacts}) pairs->reserve(k_ExpectedContacts);
    m_Entered.reserve(k_ExpectedContacts);
    m_Changed.reserve(k_ExpectedContacts);
    m_MovedObjects.reserve(k_ExpectedContacts);
    // Colliders that went live before physics was first asked for join now.
    for (Collider* collider : world.Components<Collider>()) Add(*collider);
    world.WatchComponents<Collider>(this);
}

PhysicsWorld::~PhysicsWorld() {
    // Notifications stop first, so none can reach this object while it is being taken apart.
    m_World.WatchComponents<Collider>(nullptr);
    // Colliders that outlive us (a world torn down in an unusual order) must not call back.
    for (Proxy& proxy : m_Proxies)
        if (proxy.collider) {
            proxy.collider->m_Physics = nullptr;
            proxy.collider->m_Proxy = -1;
        }
}

// ---- Membership ----

void PhysicsWorld::OnListed(Component& component) { Add(static_cast<Collider&>(component)); }

void PhysicsWorld::OnUnlisted(Component& component) { Remove(static_cast<Collider&>(component)); }

void PhysicsWorld::Add(Collider& collider) {
    // Makes a second listing harmless: a collider holds one proxy at most.
    if (collider.m_Physics) return;
    int32_t id;
    if (m_FreeProxies.empty()) {
        id = static_cast<int32_t>(m_Proxies.size());
        m_Proxies.emplace_back();
    } else {
        id = m_FreeProxies.back();
        m_FreeProxies.pop_back();
    }
    // Taken only once the slot exists, because growing m_Proxies can move every proxy and leave
    // older references dangling.
    Proxy& proxy = m_Proxies[id];
    proxy.collider = &collider;
    // Later moves reach SyncTransforms through this watch. Remove must release it again.
    collider.transform().AddChangeWatch();
    proxy.shape = collider.WorldShape();
    proxy.bounds = proxy.shape.bounds();
    proxy.isTrigger = collider.isTrigger();
    proxy.leaf = m_Tree.Insert(proxy.bounds, id);
    collider.m_Physics = this;
    collider.m_Proxy = id;
    // A newcomer counts as changed, so the next step tests it even if it never moves.
    MarkChanged(id);
}

void PhysicsWorld::Remove(Collider& collider) {
    if (collider.m_Physics != this) return;
    int32_t id = collider.m_Proxy;
    Proxy& proxy = m_Proxies[id];
    m_Tree.Remove(proxy.leaf);
    // Its contacts end now, so that enabling it again over the same pickup fires again.
    std::erase_if(m_Contacts, [id](const Pair& pair) { return pair.a == id || pair.b == id; });
    proxy.collider = nullptr;
    collider.transform().RemoveChangeWatch();
    proxy.leaf = DynamicAabbTree::k_Null;
    m_FreeProxies.push_back(id);  // a slot still listed in m_Changed is skipped there
    collider.m_Physics = nullptr;
    collider.m_Proxy = -1;
}

// A collider without a proxy here needs no refresh, since Add reads its shape afresh when it
// joins.
void PhysicsWorld::Refresh(Collider& collider) {
    if (collider.m_Physics == this) Update(collider.m_Proxy);
}

void PhysicsWorld::Update(int32_t id) {
    Proxy& proxy = m_Proxies[id];
    proxy.shape = proxy.collider->WorldShape();
    proxy.bounds = proxy.shape.bounds();
    proxy.isTrigger = proxy.collider->isTrigger();
    m_Tree.Move(proxy.leaf, proxy.bounds);
    MarkChanged(id);
}

void PhysicsWorld::MarkChanged(int32_t id) {
    Proxy& proxy = m_Proxies[id];
    // The flag keeps an id from being listed twice. It survives Remove, so a slot freed and reused
    // between two steps is still flagged and listed, and the new collider is tested through the
    // old entry.
    if (proxy.changed) return;
    proxy.changed = true;
    m_Changed.push_back(id);
}

void PhysicsWorld::SyncTransforms() {
    // Only objects whose placement changed since the last look are visited.
    Transform::TakeChangedWatched(m_MovedObjects);
    // An object can carry several colliders, so all its components are looked at; those without a
    // proxy here are passed over.
    for (GameObject* object : m_MovedObjects)
        for (const auto& component : object->components())
            if (auto* collider = dynamic_cast<Collider*>(component.get()); collider && collider->m_Physics == this)
                Update(collider->m_Proxy);
}

// ---- Queries ----

bool PhysicsWorld::Findable(const Proxy& proxy, uint32_t layerMask, TriggerQuery triggers) const {
    if (triggers == TriggerQuery::Ignore && proxy.isTrigger) return false;
    // Shifts the collider's layer bit down to bit 0: with a mask of 1u << 8, layer 8 leaves 1 and
    // passes, while layer 3 leaves 32, whose lowest bit is 0.
    if (((layerMask >> proxy.collider->layer()) & 1u) == 0) return false;
    return !proxy.collider->isDestroyed();
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           uint32_t layerMask, RaycastHit* hit, TriggerQuery triggers) {
    float length = glm::length(direction);
    // A ray without a direction (or one made of NaNs) meets nothing.
    if (!(length > 0.0f) || !std::isfinite(length) || !(maxDistance > 0.0f)) return false;
    SyncTransforms();

    Ray ray{origin, direction / length};
    Collider* nearest = nullptr;
    RayHitDistance nearestHit;
    // The callback returns how far the ray still has to look: the same reach after a miss, the hit
    // distance after a hit. With a hit at 10 and then one at 4, anything at 7 is out of reach. On
    // equal distances the first one found stays.
    m_Tree.Raycast(ray, maxDistance, [&](int32_t id, float reach) {
        const Proxy& proxy = m_Proxies[id];
        if (!Findable(proxy, layerMask, triggers) || !RayTouches(ray, reach, proxy.bounds)) return reach;
        auto found = proxy.shape.Raycast(ray, reach);
        if (!found || (nearest && found->distance >= nearestHit.distance)) return reach;
        nearest = proxy.collider;
        nearestHit = *found;
        return found->distance;
    });
    if (!nearest) return false;
    if (hit) *hit = {ray.origin + ray.direction * nearestHit.distance, nearestHit.normal, nearestHit.distance, nearest};
    return true;
}

bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask, TriggerQuery triggers) {
    // One slot is enough for a yes or no, and it ends the search at the first match.
    Collider* any = nullptr;
    return Overlap(Sphere{center, std::abs(radius)}, layerMask, std::span<Collider*>(&any, 1), triggers) > 0;
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                std::span<Collider*> results, TriggerQuery triggers) {
    return Overlap(Sphere{center, std::abs(radius)}, layerMask, results, triggers);
}

int PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                             uint32_t layerMask, std::span<Collider*> results, TriggerQuery triggers) {
    // A quaternion that is not unit length would give scaled axes, and the box tests need
    // orthonormal ones.
    return Overlap(OrientedBox::FromRotation(center, halfExtents, glm::normalize(rotation)), layerMask, results,
                   triggers);
}

template <class Shape>
int PhysicsWorld::Overlap(const Shape& shape, uint32_t layerMask, std::span<Collider*> results,
                          TriggerQuery triggers) {
    // Without this, the first match would be written past the end of an empty buffer.
    if (results.empty()) return 0;
    SyncTransforms();
    const Aabb box = BoundsOf(shape);
    int count = 0;
    m_Tree.Query(box, [&](int32_t id) {
        const Proxy& proxy = m_Proxies[id];
        if (!proxy.bounds.Overlaps(box) || !Findable(proxy, layerMask, triggers) || !proxy.shape.Overlaps(shape))
            return true;
        results[count++] = proxy.collider;
        // False ends the search once the buffer is full; with room for 2, the second match stops
        // it. Which colliders are kept then depends on the order of the tree.
        return static_cast<size_t>(count) < results.size();
    });
    return count;
}

// ---- Trigger contacts ----

void PhysicsWorld::FixedStep() {
    // Must come first, as it adds the colliders that moved to m_Changed.
    SyncTransforms();
    FindEnteredContacts();
    DeliverEnteredContacts();
}

// Builds the new contact list from two sources: old pairs with no changed side, and pairs found by
// testing the changed colliders again. Pairs that were not in the old list go to m_Entered.
void PhysicsWorld::FindEnteredContacts() {
    auto live = [](const Proxy& proxy) { return proxy.collider && !proxy.collider->isDestroyed(); };

    // Overlaps of every changed collider, as they stand now.
    m_Found.clear();
    for (int32_t id : m_Changed) {
        const Proxy& proxy = m_Proxies[id];
        if (!live(proxy)) continue;
        m_Tree.Query(proxy.bounds, [&](int32_t other) {
            const Proxy& candidate = m_Proxies[other];
            if (other != id && (proxy.isTrigger || candidate.isTrigger) && live(candidate) &&
                proxy.bounds.Overlaps(candidate.bounds) && proxy.shape.Overlaps(candidate.shape))
                m_Found.push_back(id < other ? Pair{id, other} : Pair{other, id});
            return true;
        });
    }
    // When both sides changed, the pair is found twice: 3 and 7 both yield {3, 7}. Sorting puts
    // the copies side by side for unique to drop.
    std::sort(m_Found.begin(), m_Found.end());
    m_Found.erase(std::unique(m_Found.begin(), m_Found.end()), m_Found.end());

    // Contacts where neither side changed still hold; the rest are what was found.
    m_NextContacts.clear();
    for (const Pair& pair : m_Contacts) {
        const Proxy& a = m_Proxies[pair.a];
        const Proxy& b = m_Proxies[pair.b];
        // A pair with a changed side is dropped here and comes back only through m_Found, which is
        // how a contact ends when its colliders separate.
        if (live(a) && live(b) && !a.changed && !b.changed) m_NextContacts.push_back(pair);
    }
    for (const Pair& pair : m_Found) {
        // Looks in the old list, so it has to run before the swap. Remove has already erased the
        // pairs of freed slots, so a reused id is not mistaken for an old contact.
        if (!std::binary_search(m_Contacts.begin(), m_Contacts.end(), pair))
            m_Entered.push_back({m_Proxies[pair.a].collider, m_Proxies[pair.b].collider});
        m_NextContacts.push_back(pair);
    }
    // The two sources cannot share a pair, so no duplicates arise, but the next step's binary
    // search needs the merged list in order.
    std::sort(m_NextContacts.begin(), m_NextContacts.end());
    m_Contacts.swap(m_NextContacts);

    // The flags are cleared only now because the loop over the old contacts reads them.
    for (int32_t id : m_Changed) m_Proxies[id].changed = false;
    m_Changed.clear();
}

void PhysicsWorld::DeliverEnteredContacts() {
    // Callbacks may disable, destroy or move anything, or load a scene: every delivery
    // looks both colliders up again and skips pairs where one has left the world.
    auto present = [](const Handle<Collider>& handle) -> Collider* {
        Collider* collider = handle.Get();
        return collider && collider->m_Physics && !collider->isDestroyed() ? collider : nullptr;
    };
    for (size_t i = 0; i < m_Entered.size(); ++i) {
        // A copy, so the entry stays usable whatever a callback does to m_Entered.
        Entered contact = m_Entered[i];
        Collider* a = present(contact.a);
        Collider* b = present(contact.b);
        if (!a || !b) continue;
        World::SendTriggerEnter(a->gameObject(), *b);
        // The first callback may have removed either collider, so both are looked up again before
        // the other side is told.
        a = present(contact.a);
        b = present(contact.b);
        if (!a || !b) continue;
        World::SendTriggerEnter(b->gameObject(), *a);
    }
    m_Entered.clear();
}

}  // namespace engine
