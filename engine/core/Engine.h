#pragma once

#include <chrono>

#include "engine/core/World.h"

namespace engine {

// The frame loop. Each Step runs, in order:
//   systems' frame start (input edges) -> fixed physics steps -> start + per-frame updates ->
//   systems after update (animation, audio) -> routines -> main-thread queue ->
//   end-of-frame routines -> deferred destroys -> scene changes.
// The host draws after Step. Headless runs pass a fixed frame time, so that a seed and the
// same input give the same run on every machine.
class Engine {
public:
    enum class Clock { Simulated, Real };

    explicit Engine(World& world, Clock clock = Clock::Simulated);

    // One frame of `frameSeconds` (Simulated) or of the real time since the last step (Real,
    // `frameSeconds` ignored).
    void Step(float frameSeconds = 1.0f / 60.0f);
    // Steps frames of a fixed length until at least `seconds` of real time passed.
    void Advance(double seconds, float frameSeconds = 1.0f / 60.0f);

    World& world() { return m_World; }

    // At most this many physics steps run per frame, so a long stall cannot snowball.
    static constexpr int k_MaxFixedStepsPerFrame = 8;

private:
    World& m_World;
    Clock m_Clock;
    double m_FixedAccumulator = 0.0;
    double m_RealTime = 0.0;
    std::chrono::steady_clock::time_point m_Start;
    std::chrono::steady_clock::time_point m_Last;
};

}  // namespace engine
