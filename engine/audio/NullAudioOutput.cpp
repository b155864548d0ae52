#include "engine/audio/NullAudioOutput.h"

namespace engine {

void NullAudioOutput::VoiceStarted(const VoiceState& voice) {
    m_Voices[voice.id] = voice;
    ++m_Started;
}

void NullAudioOutput::VoiceUpdated(const VoiceState& voice) {
    if (auto it = m_Voices.find(voice.id); it != m_Voices.end()) it->second = voice;
}

void NullAudioOutput::VoiceStopped(VoiceId id) {
    if (m_Voices.erase(id) > 0) ++m_Stopped;
}

std::vector<VoiceState> NullAudioOutput::voices() const {
    std::vector<VoiceState> list;
    for (const auto& [id, voice] : m_Voices) list.push_back(voice);
    return list;
}

const VoiceState* NullAudioOutput::Find(VoiceId id) const {
    auto it = m_Voices.find(id);
    return it == m_Voices.end() ? nullptr : &it->second;
}

std::vector<VoiceState> NullAudioOutput::VoicesOf(const AudioClip& clip) const {
    std::vector<VoiceState> list;
    for (const auto& [id, voice] : m_Voices)
        if (voice.clip.get() == &clip) list.push_back(voice);
    return list;
}

}  // namespace engine
