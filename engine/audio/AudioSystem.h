#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class AudioSource;
class NullAudioOutput;

// Runs the audio model: every frame, after the components' updates, it moves each playing
// voice on by real (unscaled) time x pitch unless it is held by a pause, wraps looping clips,
// ends the rest at their end, and passes the state of every voice to the output. The output
// is the null one until the host installs a real one.
class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    // Replaces the output; voices that play go on in the new one. Null restores the null output.
    void SetOutput(std::unique_ptr<AudioOutput> output);
    AudioOutput& output() { return *m_Output; }
    // The output when it is the null one (tests and headless runs), else null.
    NullAudioOutput* nullOutput();

    size_t voiceCount() const { return m_ActiveVoices; }

    void AfterUpdate() override;

private:
    friend class AudioSource;

    struct Voice {
        VoiceId id;  // none: a free slot
        Handle<AudioSource> source;
        std::shared_ptr<const AudioClip> clip;
        double position = 0.0;
        float volumeScale = 1.0f;
        bool oneShot = false;
        bool seeked = false;
    };

    VoiceId Start(AudioSource& source, std::shared_ptr<const AudioClip> clip, bool oneShot, float volumeScale);
    void Stop(VoiceId id);
    void StopAll(const AudioSource& source);
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    bool HasVoices(const AudioSource& source) const;
    VoiceState StateOf(const Voice& voice, const AudioSource* source) const;
    void Release(Voice& voice);

    std::unique_ptr<AudioOutput> m_Output;
    std::vector<Voice> m_Voices;  // a pool: slots are reused, ids are not
    std::vector<uint32_t> m_FreeSlots;
    size_t m_ActiveVoices = 0;
    uint64_t m_NextSerial = 1;
};

}  // namespace engine
