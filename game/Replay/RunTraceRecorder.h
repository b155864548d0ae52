#pragma once

#include "engine/core/Object.h"
#include "game/Replay/RunTrace.h"

namespace game {

class CharacterInputController;
class TrackManager;

// Samples the path of the run being played into a trace, every few run frames, at the end
// of the runner's frame. It begins and ends where the run's log does, so that the trace and
// the log of a run describe the same run, frame for frame. A full trace keeps its samples
// and takes no more.
class RunTraceRecorder {
public:
    RunTraceRecorder() = default;
    RunTraceRecorder(const RunTraceRecorder&) = delete;
    RunTraceRecorder& operator=(const RunTraceRecorder&) = delete;
    ~RunTraceRecorder();

    // Right after the fresh run's Begin: the runner stands at the start.
    void Begin(TrackManager& track, CharacterInputController& runner, uint32_t step = RunTrace::k_DefaultStep);
    // The trace is complete; sampling stops.
    const RunTrace& End();

    bool isRecording() const { return m_Recording; }
    const RunTrace& trace() const { return m_Trace; }

private:
    void Sample(const CharacterInputController& runner);
    void Unhook();

    engine::Handle<TrackManager> m_Track;
    engine::Handle<CharacterInputController> m_Runner;
    RunTrace m_Trace;
    bool m_Recording = false;
};

}  // namespace game
