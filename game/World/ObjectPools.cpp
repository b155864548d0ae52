/*
 * Keeps one Pooler per template and sends each returned copy to the pool of the template it came
 * from. PoolOf creates a pool on demand, whereas Free only searches, so returning an object never
 * creates one.
 */
#include "game/World/ObjectPools.h"

#include "engine/core/World.h"
#include "engine/effects/ParticleSystem.h"
#include "game/Consumable/Consumable.h"
#include "game/Obstacles/Obstacle.h"

namespace game {

Pooler* ObjectPools::FindPool(const engine::Template& original) const {
    // A run pools a few dozen templates at most.
    for (const auto& pool : m_Pools)
        if (&pool->original() == &original) return pool.get();
    return nullptr;
}

Pooler& ObjectPools::PoolOf(engine::Template& original) {
    if (Pooler* existing = FindPool(original)) return *existing;
    m_Pools.push_back(std::make_unique<Pooler>(original, 0));
    // The vector holds pointers, so this reference stays valid when later pools make it grow.
    return *m_Pools.back();
}

void ObjectPools::Free(engine::GameObject& obj) {
    if (obj.isDestroyed()) return;
    const engine::Template* original = obj.sourceTemplate();
    if (Pooler* pool = original ? FindPool(*original) : nullptr)
        pool->Free(obj);
    else
        obj.scene().world().Destroy(obj);
}

void ObjectPools::FreeLaid(engine::GameObject& obj) {
    Obstacle* obstacle = obj.GetComponent<Obstacle>();
    Consumable* powerup = obj.GetComponent<Consumable>();
    engine::ParticleSystem* effect = obj.GetComponent<engine::ParticleSystem>();
    Free(obj);
    // Free destroys an object that has no pool, so only copies that went back are reset below.
    if (obj.isDestroyed()) return;  // no pool of its own
    if (obstacle) obstacle->ResetForReuse();
    if (powerup) powerup->ResetForReuse();
    if (effect) effect->ResetSimulation();
}

size_t ObjectPools::madeCount() const {
    size_t made = 0;
    for (const auto& pool : m_Pools) made += pool->madeCount();
    return made;
}

void ObjectPools::DestroyFreeInstances() {
    for (const auto& pool : m_Pools) pool->DestroyFreeInstances();
}

}  // namespace game
