/*
 * Passes the frame's delta time to each particle system the world lists, one Simulate call apiece.
 */
#include "engine/effects/ParticleSystems.h"

#include "engine/core/Time.h"
#include "engine/effects/ParticleSystem.h"

namespace engine {

void ParticleSystems::AfterUpdate() {
    const float delta = Time::deltaTime();
    for (ParticleSystem* system : m_World.Components<ParticleSystem>()) system->Simulate(delta);
}

}  // namespace engine
