#include "game/Tracks/TrackSegment.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "game/Consumable/Consumable.h"
#include "game/Obstacles/Obstacle.h"
#include "game/Tracks/TrackManager.h"
#include "game/World/Coin.h"
#include "game/World/ObjectPools.h"

namespace game {

void TrackSegment::OnMyEnable() {
    UpdateWorldLength();

    // Back from its pool: the roots are there and empty; they stand where a new copy's would.
    engine::GameObject* existingRoot = objectRoot.Get();
    engine::GameObject* existingCollectibles = collectibleTransform.Get();
    if (existingRoot && existingCollectibles) {
        existingRoot->transform().SetLocalScale(glm::vec3(1.0f) / transform().lossyScale());
        existingRoot->transform().SetPositionAndRotation(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        existingCollectibles->transform().SetLocalScale(glm::vec3(1.0f) / existingRoot->transform().lossyScale());
        existingCollectibles->transform().SetPositionAndRotation(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    CreateRoots();
}

void TrackSegment::PrepareForPool() {
    UpdateWorldLength();
    if (!objectRoot || !collectibleTransform) CreateRoots();
}

void TrackSegment::CreateRoots() {
    engine::World& world = this->world();
    engine::GameObject& root = world.CreateObject("ObjectRoot");
    root.SetParent(&gameObject(), true);
    objectRoot = &root;

    engine::GameObject& collectibles = world.CreateObject("Collectibles");
    collectibles.SetParent(&root, true);
    collectibleTransform = &collectibles;
    m_OwnChildCount = gameObject().children().size();

    // Room for what a placement lays: a line of coins, the obstacles, a power-up and a premium
    // pickup.
    collectibles.ReserveChildren(static_cast<size_t>(std::ceil(m_WorldLength / TrackManager::k_CollectibleSpacing)) + 1);
    int copiesPerPosition = 1;
    for (engine::Template* possible : possibleObstacles)
        if (const Obstacle* obstacle = possible ? possible->PrototypeComponent<Obstacle>() : nullptr)
            copiesPerPosition = std::max(copiesPerPosition, obstacle->maxCopiesPerSpawn());
    root.ReserveChildren(1 + obstaclePositions.size() * static_cast<size_t>(copiesPerPosition));
    gameObject().ReserveChildren(m_OwnChildCount + 2);
}

size_t TrackSegment::pathNodeCount() const {
    engine::GameObject* parent = pathParent.Get();
    return parent ? parent->children().size() : 0;
}

void TrackSegment::UpdateWorldLength() {
    m_WorldLength = 0.0f;
    engine::GameObject* parent = pathParent.Get();
    if (!parent) return;
    const auto& nodes = parent->children();
    for (size_t i = 1; i < nodes.size(); ++i)
        m_WorldLength += glm::distance(nodes[i - 1]->transform().position(), nodes[i]->transform().position());
}

namespace {

// A node's rotation as it looks in the world. A mirrored segment (negative x scale) mirrors
// where its nodes lie but not their rotations, so a node that faces along a bend would face
// across the mirrored one: rebuild the rotation from the mirrored axes instead.
glm::quat NodeRotation(const engine::Transform& node) {
    const glm::mat3 m(node.localToWorldMatrix());
    if (glm::determinant(m) >= 0.0f) return node.rotation();
    const glm::vec3 forward = glm::normalize(m[2]);
    const glm::vec3 up = glm::normalize(m[1] - forward * glm::dot(m[1], forward));
    return glm::normalize(glm::quat_cast(glm::mat3(glm::cross(up, forward), up, forward)));
}

}  // namespace

void TrackSegment::GetPointAt(float t, glm::vec3& pos, glm::quat& rot) const {
    engine::GameObject* parent = pathParent.Get();
    if (!parent || parent->children().empty()) {
        // A segment without a path answers its own placement rather than reading past the end.
        pos = transform().position();
        rot = transform().rotation();
        return;
    }
    const auto& nodes = parent->children();
    const int n = static_cast<int>(nodes.size());

    const float clamped = std::clamp(t, 0.0f, 1.0f);
    const float s = clamped * static_cast<float>(n - 1);
    const int i = static_cast<int>(std::floor(s));

    const engine::Transform& from = nodes[static_cast<size_t>(i)]->transform();
    if (i >= n - 1) {
        pos = from.position();
        rot = NodeRotation(from);
        return;
    }
    const engine::Transform& to = nodes[static_cast<size_t>(i + 1)]->transform();
    const float f = std::clamp(s - static_cast<float>(i), 0.0f, 1.0f);
    pos = glm::mix(from.position(), to.position(), f);

    // Normalised linear interpolation, taking the short way round.
    glm::quat a = NodeRotation(from);
    glm::quat b = NodeRotation(to);
    if (glm::dot(a, b) < 0.0f) b = -b;
    rot = glm::normalize(a * (1.0f - f) + b * f);
}

void TrackSegment::GetPointAtInWorldUnit(float wt, glm::vec3& pos, glm::quat& rot) const {
    GetPointAt(m_WorldLength > 0.0f ? wt / m_WorldLength : 0.0f, pos, rot);
}

void TrackSegment::Cleanup() {
    // Without a pool the coins simply go with the segment.
    engine::GameObject* coins = collectibleTransform.Get();
    if (Pooler* pool = Coin::coinPool(); coins && pool) {
        while (!coins->children().empty()) pool->Free(*coins->children().front());
    }
    // With the rest it goes back to the run's pools at the end of the frame, when a destroyed
    // one would go.
    if (TrackManager* track = manager.Get())
        track->Release(gameObject());
    else
        world().Destroy(gameObject());
}

void TrackSegment::ReturnToPools(ObjectPools& pools) {
    engine::GameObject& self = gameObject();
    engine::GameObject* collectibles = collectibleTransform.Get();
    // In the order the segment's destroy would take them: coins still on it (a run's end leaves
    // them), obstacles, then the pickups on the segment itself.
    if (collectibles) {
        while (!collectibles->children().empty()) {
            engine::GameObject& coin = *collectibles->children().front();
            coin.SetActive(false);
            coin.SetParent(nullptr);
            world().Destroy(coin);
        }
    }
    if (engine::GameObject* root = objectRoot.Get()) {
        const auto& laid = root->children();
        for (size_t i = 0; i < laid.size();) {
            engine::GameObject& child = *laid[i];
            if (&child == collectibles) {
                ++i;
                continue;
            }
            pools.FreeLaid(child);
            if (child.parent() == root) child.SetParent(nullptr);  // destroyed: it must not come back on the segment
        }
    }
    // Its own children come first (all of them are its own before it was ever laid).
    const size_t own = objectRoot ? m_OwnChildCount : self.children().size();
    while (self.children().size() > own) {
        engine::GameObject& child = *self.children()[own];
        pools.FreeLaid(child);
        if (child.parent() == &self) child.SetParent(nullptr);
    }
    manager.Reset();
    pools.Free(self);
}

}  // namespace game
