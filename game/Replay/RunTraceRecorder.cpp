#include "game/Replay/RunTraceRecorder.h"

#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"

namespace game {

RunTraceRecorder::~RunTraceRecorder() { Unhook(); }

void RunTraceRecorder::Unhook() {
    if (CharacterInputController* runner = m_Runner.Get()) runner->frameDone = nullptr;
    m_Recording = false;
}

void RunTraceRecorder::Begin(TrackManager& track, CharacterInputController& runner, uint32_t step) {
    Unhook();
    m_Track = &track;
    m_Runner = &runner;
    m_Trace = RunTrace{};
    m_Trace.step = step == 0 ? 1 : (step > RunTrace::k_MaxStep ? RunTrace::k_MaxStep : step);
    // A ten-minute run at the default step, without growing on the way.
    m_Trace.samples.reserve(60u * 60u * 10u / m_Trace.step + 1);
    m_Recording = true;
    Sample(runner);
    runner.frameDone = [this](const CharacterInputController& control) { Sample(control); };
}

void RunTraceRecorder::Sample(const CharacterInputController& runner) {
    const TrackManager* track = m_Track.Get();
    if (!m_Recording || !track) return;
    glm::vec3 body(0.0f);
    if (const CharacterCollider* collider = runner.characterCollider.Get()) body = collider->transform().localPosition();
    const RunTrace::Sample sample = RunTrace::Quantize(body.x, body.y, track->worldDistance());
    // Sample i is the runner after run frame i * step; a frame that went unseen takes the
    // place it would have had from the next one seen.
    while (static_cast<uint64_t>(m_Trace.samples.size()) * m_Trace.step <= runner.runFrame())
        if (!m_Trace.Add(sample)) break;
}

const RunTrace& RunTraceRecorder::End() {
    Unhook();
    return m_Trace;
}

}  // namespace game
