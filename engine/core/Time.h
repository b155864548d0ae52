#pragma once

#include <cstdint>

namespace engine {

// The clocks of the frame loop. The engine writes them at the start of each frame; game
// code reads them. Game time follows the time scale; real time does not.
class Time {
public:
    // Scaled seconds of this frame; inside a physics step, the fixed step.
    static float deltaTime() { return s_InFixedStep ? s_FixedDeltaTime : s_DeltaTime; }
    static float unscaledDeltaTime() { return s_UnscaledDeltaTime; }  // real seconds of this frame
    static double time() { return s_Time; }                           // scaled seconds since start
    static double realtimeSinceStartup() { return s_RealTime; }
    static float fixedDeltaTime() { return s_FixedDeltaTime; }
    static uint64_t frameCount() { return s_FrameCount; }
    // Game time the physics steps are owed: what the frames have not yet made up into a whole
    // fixed step (below one step; after this frame's steps, 0 after a stall). It says where the
    // steps fall among the frames, which the game clock alone cannot: a stall drops steps.
    static double fixedStepPhase() { return s_FixedStepPhase; }

    static float timeScale() { return s_TimeScale; }
    // 0 stands game time still (pause, full-screen ads); negative values are taken as 0.
    static void SetTimeScale(float scale) { s_TimeScale = scale > 0.0f ? scale : 0.0f; }

    // Set by the engine only.
    static void BeginFrame(float unscaledDelta, double realTimeNow);
    static void SetFixedDeltaTime(float step) { s_FixedDeltaTime = step; }
    static void SetInFixedStep(bool inStep) { s_InFixedStep = inStep; }
    static void SetFixedStepPhase(double owed) { s_FixedStepPhase = owed; }
    static float frameDeltaTime() { return s_DeltaTime; }
    static void Reset();

private:
    static inline float s_DeltaTime = 0.0f;
    static inline float s_UnscaledDeltaTime = 0.0f;
    static inline double s_Time = 0.0;
    static inline double s_RealTime = 0.0;
    static inline float s_FixedDeltaTime = 0.02f;
    static inline uint64_t s_FrameCount = 0;
    static inline float s_TimeScale = 1.0f;
    static inline bool s_InFixedStep = false;
    static inline double s_FixedStepPhase = 0.0;
};

inline void Time::BeginFrame(float unscaledDelta, double realTimeNow) {
    ++s_FrameCount;
    s_UnscaledDeltaTime = unscaledDelta;
    s_DeltaTime = unscaledDelta * s_TimeScale;
    s_Time += s_DeltaTime;
    s_RealTime = realTimeNow;
}

inline void Time::Reset() {
    s_DeltaTime = s_UnscaledDeltaTime = 0.0f;
    s_Time = s_RealTime = 0.0;
    s_FixedDeltaTime = 0.02f;
    s_FrameCount = 0;
    s_TimeScale = 1.0f;
    s_InFixedStep = false;
    s_FixedStepPhase = 0.0;
}

}  // namespace engine
