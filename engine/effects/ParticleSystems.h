#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class ParticleSystem;

// Steps every enabled particle system once per frame by game time (so effects freeze
// while the game is paused) and lets the renderer find them.
class ParticleSystems : public EngineSystem {
public:
    explicit ParticleSystems(World&) {}

    void Add(ParticleSystem& system);
    void Remove(ParticleSystem& system);
    const std::vector<Handle<ParticleSystem>>& systems() const { return m_Systems; }

    void AfterUpdate() override;

private:
    std::vector<Handle<ParticleSystem>> m_Systems;
};

}  // namespace engine
