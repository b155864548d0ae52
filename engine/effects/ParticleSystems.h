#pragma once

#include "engine/core/World.h"

namespace engine {

// Steps every live particle system once per frame by game time, so effects freeze while the
// game is paused. The systems are the world's list of live ParticleSystem components.
class ParticleSystems : public EngineSystem {
public:
    explicit ParticleSystems(World& world) : m_World(world) {}

    void AfterUpdate() override;

private:
    World& m_World;
};

}  // namespace engine
