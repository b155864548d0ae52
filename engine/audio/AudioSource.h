#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSystem;

// Plays clips from a scene object. One clip at a time through Play (restartable, loopable,
// pausable) plus any number of fire-and-forget one-shots. Playback runs on real time, so
// sounds go on at time scale 0; only Pause and the listener's pause hold them. Switching
// the source off or destroying it stops everything it plays.
class AudioSource : public Component {
public:
    const std::shared_ptr<const AudioClip>& clip() const { return m_Clip; }
    // A different clip stops what the source is playing (one-shots go on).
    void SetClip(std::shared_ptr<const AudioClip> clip);

    float volume() const { return m_Volume; }
    void SetVolume(float volume);  // clamped to 0..1
    float pitch() const { return m_Pitch; }
    void SetPitch(float pitch);    // clamped to 0..3; 0 holds the sound where it is
    const std::shared_ptr<AudioMixerGroup>& outputGroup() const { return m_Group; }
    void SetOutputGroup(std::shared_ptr<AudioMixerGroup> group) { m_Group = std::move(group); }

    bool loop = false;
    bool playOnAwake = false;          // play the clip each time the source is enabled
    bool ignoreListenerPause = false;  // for sounds of the pause menu itself

    // Plays the clip from its start (restarting it when it already plays). Without a clip
    // nothing happens; on a source that is switched off it warns and does nothing.
    void Play();
    void Stop();  // the clip and every one-shot
    void Pause();
    void UnPause();
    // Plays `clip` once over whatever else plays, at volume x volumeScale.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);

    // True while the clip or a one-shot plays and the source is not paused.
    bool isPlaying() const;
    bool isPaused() const { return m_Paused; }
    // Seconds into the clip; 0 when it does not play.
    float time() const;
    void SetTime(float seconds);

    // Linear gain of a sound of this source at `volumeScale`, with the mixer and listener.
    float EffectiveGain(float volumeScale = 1.0f) const;
    VoiceId mainVoice() const { return m_MainVoice; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;

    std::shared_ptr<const AudioClip> m_Clip;
    std::shared_ptr<AudioMixerGroup> m_Group;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Paused = false;
    VoiceId m_MainVoice;
    AudioSystem* m_System = nullptr;  // set while enabled
};

}  // namespace engine
