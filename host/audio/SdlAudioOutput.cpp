/*
 * Mixes the engine's voices in software and hands 16-bit stereo to the sound device. The Voice
 * calls only queue changes in m_Pending; FrameDone applies them in order to m_Voices under
 * m_Mutex. On the audio thread, Callback has Mix sum the voices into m_Mix under the same mutex,
 * then passes each sum through Limit. The mixer advances positions and marks voices finished,
 * while adding and erasing them is left to FrameDone.
 */
#include "host/audio/SdlAudioOutput.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/log/Log.h"

namespace host {

namespace {
constexpr int k_Channels = 2;
constexpr int k_BufferFrames = 1024;  // about 23 ms at 44.1 kHz
}  // namespace

float SdlAudioOutput::Limit(float sample) {
    // Untouched up to the knee, then bent smoothly toward full scale: a few sounds at once
    // round off instead of cracking against the hard limit of the samples.
    constexpr float k_Knee = 0.8f;
    // The bend starts with slope 1, so there is no corner at the knee: 0.8 stays 0.8 and 1.0
    // becomes 0.8 + 0.2 * tanh(1), about 0.95. The negated test also catches NaN, which would have
    // no defined integer value later, and turns it into silence.
    const float size = std::fabs(sample);
    if (!(size > k_Knee)) return std::isnan(sample) ? 0.0f : sample;
    const float over = (size - k_Knee) / (1.0f - k_Knee);
    return std::copysign(k_Knee + (1.0f - k_Knee) * std::tanh(over), sample);
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Info(std::string("Sound: no audio subsystem (") + SDL_GetError() + "); the game runs silent");
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, k_Channels, k_BufferFrames) != 0) {
        engine::Log::Info(std::string("Sound: no sound device (") + Mix_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = 44100, channels = 2;
    Uint16 format = AUDIO_S16SYS;
    // The rate read back here, not the one asked for, becomes m_SampleRate, on which playback
    // speed and fade length depend.
    Mix_QuerySpec(&frequency, &format, &channels);
    if (format != AUDIO_S16SYS || channels != k_Channels) {
        // We asked for 16-bit stereo and SDL converts for us unless the device refused outright.
        engine::Log::Info("Sound: the device does not take 16-bit stereo; the game runs silent");
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    auto output = std::unique_ptr<SdlAudioOutput>(
        new SdlAudioOutput(frequency, std::string(driver ? driver : "?") + ", " + std::to_string(frequency) + " Hz"));
    // Set before the hook, so that the destructor undoes it. The callback keeps the raw pointer,
    // so the object must stay at this address until it is unhooked.
    output->m_OwnsDevice = true;
    Mix_HookMusic(&SdlAudioOutput::Callback, output.get());
    engine::Log::Info("Sound: " + output->m_Description);
    return output;
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::CreateForTest(int sampleRate) {
    // m_OwnsDevice stays false, so the destructor leaves SDL alone.
    return std::unique_ptr<SdlAudioOutput>(new SdlAudioOutput(sampleRate, "memory"));
}

SdlAudioOutput::SdlAudioOutput(int sampleRate, std::string description)
    : m_SampleRate(sampleRate), m_Description(std::move(description)) {}

SdlAudioOutput::~SdlAudioOutput() {
    if (!m_OwnsDevice) return;
    // Unhooking comes first: the callback uses the mutex and the voices, which are destroyed after
    // this body.
    Mix_HookMusic(nullptr, nullptr);  // waits for a running callback to return
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// No lock is needed for these three, since the audio thread does not touch m_Pending.
void SdlAudioOutput::VoiceStarted(const engine::VoiceState& voice) { m_Pending.push_back({Change::Kind::Start, voice}); }
void SdlAudioOutput::VoiceUpdated(const engine::VoiceState& voice) { m_Pending.push_back({Change::Kind::Update, voice}); }
void SdlAudioOutput::VoiceStopped(engine::VoiceId id) {
    engine::VoiceState state;
    state.id = id;
    m_Pending.push_back({Change::Kind::Stop, state});
}

// A voice started and stopped in the same frame is still added, then fades out from its starting
// gain. A clip that merely ran out stays in the list until the model stops it, so a seek can play
// it again.
void SdlAudioOutput::FrameDone() {
    std::lock_guard lock(m_Mutex);
    // The clips of stopped voices that have faded out are released here on the main thread,
    // not in the callback.
    std::erase_if(m_Voices, [](const Voice& v) { return v.stopping && v.finished; });
    for (const Change& change : m_Pending) {
        if (change.kind == Change::Kind::Stop) {
            for (Voice& voice : m_Voices)
                if (voice.id == change.state.id) voice.stopping = true;
        } else {
            Apply(change.state, change.kind == Change::Kind::Start);
        }
    }
    m_Pending.clear();
}

// Adds a voice or brings an existing one up to date. The caller must hold m_Mutex.
void SdlAudioOutput::Apply(const engine::VoiceState& state, bool started) {
    if (!state.clip) return;
    auto it = std::find_if(m_Voices.begin(), m_Voices.end(), [&](const Voice& v) { return v.id == state.id; });
    if (it != m_Voices.end() && it->stopping) return;  // fading out: the model is done with it
    if (it == m_Voices.end()) {
        if (!started) return;  // an update for a voice that already ended here
        m_Voices.push_back({});
        it = m_Voices.end() - 1;
        it->id = state.id;
        it->clip = state.clip;
        // The state's position is in seconds: 1.5 s into a 44100 Hz clip is frame 66150.
        it->position = state.position * state.clip->sampleRate();
        it->appliedGain = state.gain;  // a new sound starts at its level, no fade-in
    } else if (state.seeked || it->clip != state.clip) {
        it->clip = state.clip;
        it->position = state.position * state.clip->sampleRate();
        it->finished = false;
    }
    it->gain = std::max(state.gain, 0.0f);
    it->pitch = std::max(state.pitch, 0.0f);
    it->loop = state.loop;
    it->paused = state.paused;
    // Turning looping on revives a clip that had reached its end; Mix then wraps its position.
    if (it->loop) it->finished = false;
}

void SdlAudioOutput::Callback(void* self, unsigned char* stream, int bytes) {
    auto& output = *static_cast<SdlAudioOutput*>(self);
    // A stereo frame takes 4 bytes, so 4096 bytes are 1024 frames.
    const int frames = bytes / static_cast<int>(sizeof(int16_t) * k_Channels);
    output.m_Mix.resize(static_cast<size_t>(frames) * k_Channels);
    output.Mix(output.m_Mix.data(), frames);
    auto* out = reinterpret_cast<int16_t*>(stream);
    // Limit keeps the sample within -1..1, so the product fits an int16_t.
    for (size_t i = 0; i < output.m_Mix.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(Limit(output.m_Mix[i]) * 32767.0f));
}

void SdlAudioOutput::Mix(float* out, int frames) {
    // Cleared first because the voices are added on top of each other.
    std::fill(out, out + static_cast<size_t>(frames) * k_Channels, 0.0f);
    std::lock_guard lock(m_Mutex);
    for (Voice& voice : m_Voices) {
        if (voice.finished || !voice.clip) continue;
        const engine::AudioClip& clip = *voice.clip;
        const double length = static_cast<double>(clip.frames());
        if (length <= 0.0) continue;
        const bool held = voice.paused || voice.pitch <= 0.0f;
        if (voice.stopping && (held || voice.appliedGain <= 0.0f)) {
            voice.finished = true;  // nothing is heard of it: nothing to fade
            continue;
        }
        // A held voice keeps its position and takes its target gain at once, so it resumes at that
        // level without a ramp.
        if (held) {
            voice.appliedGain = voice.gain;
            continue;
        }
        // Clip frames per output frame: a 22050 Hz clip at 44100 Hz output and pitch 1 moves by
        // 0.5.
        const double step = static_cast<double>(clip.sampleRate()) / m_SampleRate * voice.pitch;
        const bool stereo = clip.channels() >= 2;
        const float from = voice.appliedGain, to = voice.stopping ? 0.0f : voice.gain;
        // A stopped voice fades out in a few milliseconds, even across a long buffer.
        const int rampFrames =
            voice.stopping ? std::clamp(static_cast<int>(std::lround(k_StopFadeSeconds * m_SampleRate)), 1, frames) : frames;
        for (int f = 0; f < frames; ++f) {
            // At 48000 Hz the fade takes 240 frames; a shorter buffer squeezes it to its own
            // length, so it always ends within one buffer.
            if (voice.stopping && f >= rampFrames) {
                voice.finished = true;
                break;
            }
            if (voice.position >= length) {
                if (!voice.loop) {
                    voice.finished = true;
                    break;
                }
                // Keeps the overshoot, so the loop does not drift: with length 1000, position
                // 1000.5 becomes 0.5.
                voice.position = std::fmod(voice.position, length);
            }
            // Linear interpolation between neighbouring frames; a looping clip wraps to its start.
            const auto index = static_cast<size_t>(voice.position);
            const float t = static_cast<float>(voice.position - static_cast<double>(index));
            // The last frame of a clip that does not loop is blended with itself, which avoids
            // reading past the end.
            size_t next = index + 1;
            if (next >= clip.frames()) next = voice.loop ? 0 : index;
            // Going from 0.2 to 1.0 over 1024 frames gives 0.6 at frame 512. The next buffer
            // starts from the end value, so the levels join up.
            const float gain = from + (to - from) * (static_cast<float>(f) / rampFrames);
            const float left = clip.Sample(index, 0) * (1.0f - t) + clip.Sample(next, 0) * t;
            const float right =
                stereo ? clip.Sample(index, 1) * (1.0f - t) + clip.Sample(next, 1) * t : left;
            out[f * k_Channels] += left * gain;
            out[f * k_Channels + 1] += right * gain;
            voice.position += step;
        }
        voice.appliedGain = to;
        // Needed when the fade fills the whole buffer, as the check inside the loop is then never
        // reached.
        if (voice.stopping) voice.finished = true;
    }
}

std::vector<SdlAudioOutput::Voice> SdlAudioOutput::voices() {
    std::lock_guard lock(m_Mutex);
    return m_Voices;
}

}  // namespace host
