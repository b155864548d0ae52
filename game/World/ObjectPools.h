#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "game/World/Pooler.h"

namespace game {

// Reusable copies of many templates, one Pooler each, made on first use and kept for as long
// as their owner: the track manager keeps the run's segments, obstacles, pickups, clouds and
// effects here, so that a run in full swing takes them instead of building and destroying
// object trees. A copy comes back to the pool of the template it was copied from.
class ObjectPools {
public:
    ObjectPools() = default;
    ObjectPools(const ObjectPools&) = delete;
    ObjectPools& operator=(const ObjectPools&) = delete;

    // The pool of a template, made empty when it has none yet.
    Pooler& PoolOf(engine::Template& original);
    Pooler* FindPool(const engine::Template& original) const;
    // Makes sleeping copies until at least `count` wait in the template's pool (Pooler::Warm);
    // `prepare`, when given, readies each new copy further.
    void Warm(engine::Template& original, int count, const Pooler::Prepare& prepare = {}) {
        PoolOf(original).Warm(count, prepare);
    }

    // A copy of the template, active and placed (Pooler::Get).
    engine::GameObject& Get(engine::Template& original, const glm::vec3& pos, const glm::quat& rot) {
        return PoolOf(original).Get(pos, rot);
    }
    // A copy of the template under `parent`, placed in the world (the three-argument Pooler::Get).
    engine::GameObject& Get(engine::Template& original, const glm::vec3& pos, const glm::quat& rot, engine::GameObject& parent) {
        return PoolOf(original).Get(pos, rot, parent);
    }
    // A copy of the template standing as the template makes it (Pooler::GetAsMade).
    engine::GameObject& GetAsMade(engine::Template& original) { return PoolOf(original).GetAsMade(); }
    // Takes a copy back into the pool of its template; an object no pool here makes is destroyed.
    void Free(engine::GameObject& obj);
    // Free, then puts what the copy kept of its last use back as a new copy has it: an
    // obstacle's hit, patrol or flight, a power-up's clock, an effect's particles.
    void FreeLaid(engine::GameObject& obj);

    // Destroys every copy waiting in the pools (those handed out belong to whoever holds them);
    // the owner calls it as it goes, unless the copies go with it anyway.
    void DestroyFreeInstances();
    const std::vector<std::unique_ptr<Pooler>>& all() const { return m_Pools; }
    // Copies made by all the pools so far: it stands still while no pool has to grow.
    size_t madeCount() const;

private:
    std::vector<std::unique_ptr<Pooler>> m_Pools;
};

}  // namespace game
