/*
 * Keeps the playing sounds in a pool of voices and tells the output when one starts, changes or
 * ends. Start fills a free slot or grows the pool, and AfterUpdate moves the voices on. Stop,
 * StopAll and the end of a clip all go through Release, which hands the slot back. StateOf reads
 * gain, pitch and pause from the source at every report, so a change made there reaches the output
 * with the next update.
 */
#include "engine/audio/AudioSystem.h"

#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// A voice id carries its pool slot in the low bits, so lookups need no search.
constexpr int k_SlotBits = 20;
// Serial 3 in slot 5 gives the id 3 x 1048576 + 5 = 3145733, and the mask takes the 5 back out.
constexpr uint64_t k_SlotMask = (uint64_t{1} << k_SlotBits) - 1;

}  // namespace

AudioSystem::AudioSystem(World&) : m_Output(std::make_unique<NullAudioOutput>()) {
    // Room for the sounds of a busy run at once, so that starting one seldom allocates.
    constexpr size_t k_ExpectedVoices = 32;
    m_Voices.reserve(k_ExpectedVoices);
    m_FreeSlots.reserve(k_ExpectedVoices);
}

AudioSystem::~AudioSystem() {
    for (Voice& voice : m_Voices)
        if (voice.id) m_Output->VoiceStopped(voice.id);
}

void AudioSystem::SetOutput(std::unique_ptr<AudioOutput> output) {
    // The old output is told that its voices ended before it is replaced; the new one gets them as
    // started at their present position.
    for (Voice& voice : m_Voices)
        if (voice.id) m_Output->VoiceStopped(voice.id);
    m_Output = output ? std::move(output) : std::make_unique<NullAudioOutput>();
    for (Voice& voice : m_Voices)
        if (voice.id) m_Output->VoiceStarted(StateOf(voice, voice.source.Get()));
}

NullAudioOutput* AudioSystem::nullOutput() { return dynamic_cast<NullAudioOutput*>(m_Output.get()); }

VoiceId AudioSystem::Start(AudioSource& source, std::shared_ptr<const AudioClip> clip, bool oneShot, float volumeScale) {
    if (!clip || clip->frames() == 0) return {};  // nothing to hear
    uint32_t slot;
    if (!m_FreeSlots.empty()) {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_Voices.size());
        if (slot > k_SlotMask) return {};  // over a million voices at once: something is wrong upstream
        m_Voices.emplace_back();
        // Every slot may come back at once: room for them all, so that a release never allocates.
        m_FreeSlots.reserve(m_Voices.capacity());
    }
    // Taken only now, since emplace_back may move the pool and leave earlier references dangling.
    Voice& voice = m_Voices[slot];
    // The serial starts at 1, so no id is 0, and it fills the high bits, so later ids are larger
    // whatever slot they reuse.
    voice.id = VoiceId((m_NextSerial++ << k_SlotBits) | slot);
    voice.source = Handle<AudioSource>(&source);
    voice.clip = std::move(clip);
    voice.position = 0.0;
    voice.volumeScale = volumeScale;
    voice.oneShot = oneShot;
    voice.seeked = false;
    ++m_ActiveVoices;
    m_Output->VoiceStarted(StateOf(voice, &source));
    return voice.id;
}

AudioSystem::Voice* AudioSystem::Find(VoiceId id) {
    if (!id) return nullptr;
    size_t slot = static_cast<size_t>(id.value() & k_SlotMask);
    // Comparing the whole id turns away one whose voice has ended, even when its slot plays
    // another sound by now.
    return slot < m_Voices.size() && m_Voices[slot].id == id ? &m_Voices[slot] : nullptr;
}

const AudioSystem::Voice* AudioSystem::Find(VoiceId id) const { return const_cast<AudioSystem*>(this)->Find(id); }

void AudioSystem::Release(Voice& voice) {
    // Kept aside because the slot is cleared before the output is told.
    VoiceId id = voice.id;
    // The end of a one-shot must not make the source forget its main voice.
    if (AudioSource* source = voice.source.Get(); source && source->m_MainVoice == id) source->m_MainVoice = {};
    voice.id = {};
    voice.source.Reset();
    voice.clip.reset();
    m_FreeSlots.push_back(static_cast<uint32_t>(id.value() & k_SlotMask));
    --m_ActiveVoices;
    m_Output->VoiceStopped(id);
}

void AudioSystem::Stop(VoiceId id) {
    if (Voice* voice = Find(id)) Release(*voice);
}

void AudioSystem::StopAll(const AudioSource& source) {
    Handle<AudioSource> handle(const_cast<AudioSource*>(&source));
    // Release clears the slot but never resizes the pool, so the loop can go on.
    for (Voice& voice : m_Voices)
        if (voice.id && voice.source == handle) Release(voice);
}

bool AudioSystem::HasVoices(const AudioSource& source) const {
    Handle<AudioSource> handle(const_cast<AudioSource*>(&source));
    for (const Voice& voice : m_Voices)
        if (voice.id && voice.source == handle) return true;
    return false;
}

VoiceState AudioSystem::StateOf(const Voice& voice, const AudioSource* source) const {
    VoiceState state;
    state.id = voice.id;
    state.clip = voice.clip;
    state.position = voice.position;
    state.seeked = voice.seeked;
    if (source) {
        state.gain = source->EffectiveGain(voice.volumeScale);
        state.pitch = source->pitch();
        state.loop = !voice.oneShot && source->loop;
        state.paused = source->isPaused() || (AudioListener::pause() && !source->ignoreListenerPause);
    }
    return state;
}

void AudioSystem::AfterUpdate() {
    const double delta = Time::unscaledDeltaTime();
    for (Voice& voice : m_Voices) {
        if (!voice.id) continue;
        AudioSource* source = voice.source.Get();
        // A source torn down without its hooks still must not leave its sound behind.
        if (!source || !source->isActiveAndEnabled()) {
            Release(voice);
            continue;
        }
        VoiceState state = StateOf(voice, source);
        if (!state.paused) {
            voice.position += delta * state.pitch;
            const double length = voice.clip->lengthSeconds();
            if (voice.position >= length) {
                if (!state.loop) {
                    Release(voice);
                    continue;
                }
                // Keeps the overshoot, even over several rounds: 5.5 s into a 2 s clip goes on at
                // 1.5 s.
                voice.position = std::fmod(voice.position, length);
            }
            state.position = voice.position;
        }
        m_Output->VoiceUpdated(state);
        // Cleared only once the output has seen it, so a seek is passed on even while the voice is
        // paused.
        voice.seeked = false;
    }
    m_Output->FrameDone();
}

}  // namespace engine
