#include "engine/effects/ParticleSystems.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/effects/ParticleSystem.h"

namespace engine {

void ParticleSystems::Add(ParticleSystem& system) {
    Handle<ParticleSystem> handle(&system);
    if (std::find(m_Systems.begin(), m_Systems.end(), handle) == m_Systems.end()) m_Systems.push_back(handle);
}

void ParticleSystems::Remove(ParticleSystem& system) { std::erase(m_Systems, Handle<ParticleSystem>(&system)); }

void ParticleSystems::AfterUpdate() {
    const float delta = Time::deltaTime();
    std::erase_if(m_Systems, [](const Handle<ParticleSystem>& h) { return !h; });
    for (const auto& handle : m_Systems)
        if (ParticleSystem* system = handle.Get()) system->Simulate(delta);
}

}  // namespace engine
