#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace host {

// The audio model's voices played through SDL2_mixer's output device. SDL_mixer opens and
// feeds the device; the voices are mixed by our own callback (hooked in as SDL_mixer's music
// stream), which plays each clip from the model's position, at its gain and pitch, looping
// or not, held while paused, and jumps where game code seeked to. Gain changes are ramped
// over one buffer and a stopped voice fades out over a few milliseconds before it goes, so
// neither a volume move nor a sound cut short clicks.
class SdlAudioOutput : public engine::AudioOutput {
public:
    // The output on the default device, or null (with a log line) when there is no sound
    // device or SDL_mixer cannot open it: the game then runs silent on the null output.
    static std::unique_ptr<SdlAudioOutput> Open();
    ~SdlAudioOutput() override;

    void VoiceStarted(const engine::VoiceState& voice) override;
    void VoiceUpdated(const engine::VoiceState& voice) override;
    void VoiceStopped(engine::VoiceId id) override;
    void FrameDone() override;

    int sampleRate() const { return m_SampleRate; }
    const std::string& deviceDescription() const { return m_Description; }

    // Mixes `frames` stereo frames of the live voices into `out` (interleaved, -1..1). The
    // device callback uses it; tests call it directly.
    void Mix(float* out, int frames);
    // A mixed sample as the device gets it: as it is up to 0.8, then rounded off softly so
    // that it never passes full scale.
    static float Limit(float sample);

    struct Voice {
        engine::VoiceId id;
        std::shared_ptr<const engine::AudioClip> clip;
        double position = 0.0;  // in clip frames
        float gain = 1.0f;
        float appliedGain = 0.0f;  // what the last buffer ended at, for the ramp
        float pitch = 1.0f;
        bool loop = false;
        bool paused = false;
        bool finished = false;
        bool stopping = false;  // stopped by the model: fading out, then dropped
    };
    // How long a stopped voice takes to fade out.
    static constexpr double k_StopFadeSeconds = 0.005;
    // A copy of the voices as the mixer sees them (tests).
    std::vector<Voice> voices();

private:
    SdlAudioOutput(int sampleRate, std::string description);
    static void Callback(void* self, unsigned char* stream, int bytes);
    void Apply(const engine::VoiceState& state, bool started);

    int m_SampleRate;
    std::string m_Description;
    bool m_OwnsDevice = false;

    // Changes made on the main thread during a frame, handed over in FrameDone.
    struct Change {
        enum class Kind { Start, Update, Stop } kind;
        engine::VoiceState state;
    };
    std::vector<Change> m_Pending;

    std::mutex m_Mutex;          // guards m_Voices between the main thread and the device
    std::vector<Voice> m_Voices;
    std::vector<float> m_Mix;    // the callback's float buffer, reused

public:
    // For tests: an output that mixes into memory without any device.
    static std::unique_ptr<SdlAudioOutput> CreateForTest(int sampleRate);
};

}  // namespace host
