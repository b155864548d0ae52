#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/base/Id.h"

namespace engine {

// Names one playing sound: a source's clip or one of its one-shots. Never 0; never reused.
using VoiceId = Id<struct VoiceTag>;

// What an output needs to render one voice at this moment.
struct VoiceState {
    VoiceId id;
    std::shared_ptr<const AudioClip> clip;  // the output may keep it (e.g. as a converted chunk)
    double position = 0.0;  // seconds into the clip, as the model counts them
    float gain = 1.0f;      // linear: source volume x one-shot scale x mixer groups x listener volume
    float pitch = 1.0f;     // playback rate; an output that cannot resample may ignore it
    bool loop = false;
    bool paused = false;    // held by the source's Pause or by the listener's pause
    bool seeked = false;    // the position was set by game code since the last call; jump there
};

// Where the audio model's mix goes. The AudioSystem calls it on the main thread, once per
// change and once per frame for every live voice:
//   VoiceStarted  a voice begins at `position` (normally 0)
//   VoiceUpdated  every frame after that: new gain, pitch, loop and pause state, and the
//                 model's position (an output keeps its own clock and needs it only when
//                 `seeked` is set)
//   VoiceStopped  the voice ended (clip end, Stop, a new clip, a disabled or destroyed source)
//   FrameDone     all updates of this frame are in (a place to apply them under one lock)
// An output that renders on its own thread copies what it needs before it returns.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void VoiceStarted(const VoiceState& voice) = 0;
    virtual void VoiceUpdated(const VoiceState& voice) = 0;
    virtual void VoiceStopped(VoiceId id) = 0;
    virtual void FrameDone() {}
};

}  // namespace engine
