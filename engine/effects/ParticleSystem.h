#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// A burst or stream of small coloured quads (a pickup's sparkle, a knock-out puff). Each
// system keeps a fixed pool of particles sized by `maxParticles`, so emitting allocates
// nothing once it runs. The host draws the live particles; headless runs still simulate them.
class ParticleSystem : public Component {
public:
    struct Particle {
        glm::vec3 position;  // world space
        glm::vec3 velocity;
        float age;
        float lifetime;
    };

    using ListedAs = ParticleSystem;  // world.Components<ParticleSystem>() lists the live ones

    // Configuration.
    float duration = 1.0f;          // seconds of one emission cycle
    bool loop = false;
    bool playOnEnable = true;
    float emissionRate = 30.0f;     // particles per second while emitting
    int burstCount = 0;             // particles emitted at once when a cycle starts
    int maxParticles = 64;
    float startLifetime = 0.6f;
    float startSpeed = 2.0f;
    float spread = 1.0f;            // 0 = straight up along the object's up, 1 = any upward direction
    float gravity = 4.0f;           // downward acceleration, world units per second squared
    float startSize = 0.15f;
    glm::vec4 startColor{1.0f, 0.9f, 0.3f, 1.0f};
    glm::vec4 endColor{1.0f, 0.5f, 0.1f, 0.0f};
    uint32_t seed = 1;              // its own generator, so effects never disturb the game's draws

    void Play();
    void Stop(bool clear = false);
    // No particles, and its generator back at `seed`: a reused copy plays as a new one would.
    void ResetSimulation();
    bool isPlaying() const { return m_Emitting || m_LiveCount > 0; }
    bool isEmitting() const { return m_Emitting; }
    // Seconds into the current cycle.
    float time() const { return m_CycleTime; }

    // Live particles occupy the first `particleCount()` entries.
    const Particle* particles() const { return m_Pool.data(); }
    int particleCount() const { return m_LiveCount; }
    glm::vec4 ColorAt(const Particle& particle) const;

    // Advances the simulation; called by the effects system once per frame with game time.
    void Simulate(float deltaSeconds);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Emit(int count);
    float NextUnit();

    std::vector<Particle> m_Pool;
    int m_LiveCount = 0;
    bool m_Emitting = false;
    float m_CycleTime = 0.0f;
    float m_EmitDebt = 0.0f;
    uint32_t m_RandomState = 1;
};

}  // namespace engine
