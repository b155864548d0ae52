/*
 * Plays a clip and one-shots through the AudioSystem, which holds the voices; the source keeps
 * only the id of its main voice. OnEnable obtains the system and OnDisable drops it, so a null
 * m_System means switched off, and playing then only logs a warning. Volume, pitch and pause are
 * plain fields that can be set in either state.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    // Setting the same clip again leaves its voice playing.
    if (clip == m_Clip) return;
    if (m_System && m_MainVoice) m_System->Stop(m_MainVoice);
    m_Clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) { m_Volume = std::clamp(volume, 0.0f, 1.0f); }

void AudioSource::SetPitch(float pitch) { m_Pitch = std::clamp(pitch, 0.0f, 3.0f); }

void AudioSource::Play() {
    if (!m_System) {
        Log::Warning("AudioSource on '" + gameObject().Path() + "': cannot play while switched off");
        return;
    }
    // Play restarts the clip from a new voice instead of layering a second one over the old.
    if (m_MainVoice) m_System->Stop(m_MainVoice);
    m_Paused = false;
    if (m_Clip) m_MainVoice = m_System->Start(*this, m_Clip, false, 1.0f);
}

void AudioSource::Stop() {
    m_Paused = false;
    if (m_System) m_System->StopAll(*this);
    m_MainVoice = {};
}

void AudioSource::Pause() { m_Paused = true; }

void AudioSource::UnPause() { m_Paused = false; }

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!clip) {
        Log::Warning("AudioSource on '" + gameObject().Path() + "': PlayOneShot without a clip");
        return;
    }
    if (!m_System) {
        Log::Warning("AudioSource on '" + gameObject().Path() + "': cannot play while switched off");
        return;
    }
    // Negative scales become 0, but scales above 1 are kept and can amplify.
    m_System->Start(*this, std::move(clip), true, std::max(volumeScale, 0.0f));
}

bool AudioSource::isPlaying() const { return !m_Paused && m_System && m_System->HasVoices(*this); }

float AudioSource::time() const {
    const AudioSystem::Voice* voice = m_System ? m_System->Find(m_MainVoice) : nullptr;
    return voice ? static_cast<float>(voice->position) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    AudioSystem::Voice* voice = m_System ? m_System->Find(m_MainVoice) : nullptr;
    if (!voice) return;
    double length = voice->clip->lengthSeconds();
    // Just short of the end, so that a held or looping clip still has its last frame to play.
    double last = length - 1.0 / voice->clip->sampleRate();
    // For a 2-second clip at 44100 Hz, 3.0 becomes 2 - 1/44100 and -1 becomes 0. The inner max
    // matters for a clip with no frames, where the upper bound would fall below the lower one,
    // which std::clamp does not allow.
    voice->position = std::clamp(static_cast<double>(seconds), 0.0, std::max(last, 0.0));
    // The output keeps its own clock and follows the new position only when this flag is set.
    voice->seeked = true;
}

float AudioSource::EffectiveGain(float volumeScale) const {
    float gain = m_Volume * volumeScale * AudioListener::volume();
    if (m_Group) gain *= m_Group->gain();
    return gain;
}

void AudioSource::OnEnable() {
    // Must be set before Play, which refuses to start without a system.
    m_System = &World::Current().System<AudioSystem>();
    if (playOnAwake && m_Clip) Play();
}

void AudioSource::OnDisable() {
    // Stop needs m_System to end the voices, so it runs before the pointer is cleared.
    Stop();
    m_System = nullptr;
}

}  // namespace engine
