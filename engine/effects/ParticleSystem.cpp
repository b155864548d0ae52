/*
 * Emits and moves short-lived particles packed at the front of a fixed pool, with m_LiveCount
 * marking where the live ones end. Play sizes the pool and opens a cycle with a burst; Simulate
 * then ages and moves the particles and adds new ones at the emission rate. Stopping without
 * clearing ends only the emission, so live particles finish their lives.
 */
#include "engine/effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/effects/ParticleSystems.h"

namespace engine {

void ParticleSystem::OnEnable() {
    // The world's list holds it now; the stepping system comes with the first effect.
    World::Current().System<ParticleSystems>();
    if (playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
    Stop(true);
}

void ParticleSystem::Play() {
    // Only a changed maxParticles renews the pool and the generator; otherwise a replay keeps the
    // live particles and continues the random sequence.
    if (static_cast<int>(m_Pool.size()) != std::max(maxParticles, 0)) {
        m_Pool.assign(std::max(maxParticles, 0), Particle{});
        m_LiveCount = 0;
        m_RandomState = seed ? seed : 1;
    }
    m_Emitting = true;
    m_CycleTime = 0.0f;
    m_EmitDebt = 0.0f;
    Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    m_Emitting = false;
    if (clear) m_LiveCount = 0;
}

void ParticleSystem::ResetSimulation() {
    Stop(true);
    m_CycleTime = 0.0f;
    m_EmitDebt = 0.0f;
    m_RandomState = seed ? seed : 1;
}

// Returns 0 to 1, both included, from the top 24 bits. A zero state would stay zero for good,
// which is why a seed of 0 is replaced by 1.
float ParticleSystem::NextUnit() {
    // xorshift32: cheap, and private to this effect.
    uint32_t x = m_RandomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_RandomState = x;
    return static_cast<float>(x >> 8) / 16777215.0f;
}

void ParticleSystem::Emit(int count) {
    const glm::vec3 origin = transform().position();
    const glm::vec3 up = transform().up();
    const glm::vec3 right = transform().right();
    const glm::vec3 forward = transform().forward();
    for (int i = 0; i < count && m_LiveCount < static_cast<int>(m_Pool.size()); ++i) {
        float angle = NextUnit() * 6.2831853f;
        // A tilt of 0 goes straight along up; a tilt of 1 leans 45 degrees away from it.
        float tilt = NextUnit() * spread;
        glm::vec3 direction = glm::normalize(up + tilt * (std::cos(angle) * right + std::sin(angle) * forward));
        m_Pool[m_LiveCount++] = Particle{origin, direction * startSpeed * (0.5f + 0.5f * NextUnit()), 0.0f,
                                         startLifetime * (0.75f + 0.5f * NextUnit())};
    }
}

void ParticleSystem::Simulate(float deltaSeconds) {
    if (deltaSeconds <= 0.0f) return;
    // Age and move; a dead particle swaps with the last live one, keeping the live ones packed.
    for (int i = 0; i < m_LiveCount;) {
        Particle& p = m_Pool[i];
        p.age += deltaSeconds;
        if (p.age >= p.lifetime) {
            // The index stays put, so the particle moved in here is aged in this same step.
            p = m_Pool[--m_LiveCount];
            continue;
        }
        p.velocity.y -= gravity * deltaSeconds;
        p.position += p.velocity * deltaSeconds;
        ++i;
    }
    if (!m_Emitting) return;
    m_CycleTime += deltaSeconds;
    if (m_CycleTime >= duration) {
        if (loop) {
            m_CycleTime = std::fmod(m_CycleTime, std::max(duration, 1e-3f));
            Emit(burstCount);
        } else {
            m_Emitting = false;
            return;
        }
    }
    // The fraction carries over: 30 per second at 1/60 s adds 0.5 a step, so one particle appears
    // every second step.
    m_EmitDebt += emissionRate * deltaSeconds;
    int whole = static_cast<int>(m_EmitDebt);
    m_EmitDebt -= static_cast<float>(whole);
    Emit(whole);
}

glm::vec4 ParticleSystem::ColorAt(const Particle& particle) const {
    float t = particle.lifetime > 0.0f ? std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f) : 1.0f;
    return glm::mix(startColor, endColor, t);
}

}  // namespace engine
