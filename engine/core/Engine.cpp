/*
 * Runs one frame per Step: takes the frame's length from the chosen clock, hands it to Time, then
 * drives the World through its phases. Fixed steps draw on an accumulator that carries leftover
 * time into the next frame, so they keep an equal length whatever the frame rate.
 */
#include "engine/core/Engine.h"

#include "engine/async/MainThreadQueue.h"
#include "engine/core/Time.h"

namespace engine {

Engine::Engine(World& world, Clock clock)
    : m_World(world), m_Clock(clock), m_Start(std::chrono::steady_clock::now()), m_Last(m_Start) {
    MainThreadQueue::Instance().BindMainThread();
    Time::SetFixedStepPhase(0.0);
}

void Engine::Step(float frameSeconds) {
    float delta = frameSeconds;
    if (m_Clock == Clock::Real) {
        auto now = std::chrono::steady_clock::now();
        delta = std::chrono::duration<float>(now - m_Last).count();
        m_Last = now;
        // A frame after a long stall (debugger, minimised window) counts as a short one.
        if (delta > 0.25f) delta = 0.25f;
        // Measured from the start instead of summed from deltas, so the cap above does not make it
        // lag.
        m_RealTime = std::chrono::duration<double>(now - m_Start).count();
    } else {
        m_RealTime += delta;
    }
    Time::BeginFrame(delta, m_RealTime);

    m_World.RunSystemsBeginFrame();

    m_FixedAccumulator += Time::frameDeltaTime();
    int steps = 0;
    const double fixedStep = Time::fixedDeltaTime();
    Time::SetInFixedStep(true);
    while (m_FixedAccumulator >= fixedStep && steps < k_MaxFixedStepsPerFrame) {
        m_World.RunFixedUpdate();
        m_FixedAccumulator -= fixedStep;
        ++steps;
    }
    Time::SetInFixedStep(false);
    // Reaching the limit drops the whole backlog, so the next frame starts with no debt.
    if (steps == k_MaxFixedStepsPerFrame) m_FixedAccumulator = 0.0;
    Time::SetFixedStepPhase(m_FixedAccumulator);

    m_World.RunStartAndUpdate();
    m_World.RunRoutines();
    MainThreadQueue::Instance().RunPending();
    m_World.RunEndOfFrame();
    m_World.FlushDestroyed();
    m_World.ProcessSceneChanges();
}

void Engine::Advance(double seconds, float frameSeconds) {
    // The margin saves an extra frame when the summed frame times round to just below the target.
    double target = m_RealTime + seconds - 1e-9;
    while (m_RealTime < target) Step(frameSeconds);
}

}  // namespace engine
