/*
 * Mirrors the live voices in a vector sorted by id, so that starts, updates and stops find their
 * entry by binary search. A start inserts an entry, an update overwrites it and a stop erases it,
 * while two running counts outlast the entries.
 */
#include "engine/audio/NullAudioOutput.h"

#include <algorithm>

namespace engine {

namespace {

bool IdBelow(const VoiceState& voice, VoiceId id) { return voice.id < id; }

}  // namespace

void NullAudioOutput::VoiceStarted(const VoiceState& voice) {
    // Ids grow with each voice started, so a new one nearly always goes at the end.
    auto it = std::lower_bound(m_Voices.begin(), m_Voices.end(), voice.id, IdBelow);
    // A repeated start replaces the entry rather than doubling it, but still counts as a start.
    if (it != m_Voices.end() && it->id == voice.id)
        *it = voice;
    else
        m_Voices.insert(it, voice);
    ++m_Started;
}

void NullAudioOutput::VoiceUpdated(const VoiceState& voice) {
    if (VoiceState* known = FindVoice(voice.id)) *known = voice;
}

void NullAudioOutput::VoiceStopped(VoiceId id) {
    auto it = std::lower_bound(m_Voices.begin(), m_Voices.end(), id, IdBelow);
    if (it == m_Voices.end() || it->id != id) return;
    m_Voices.erase(it);
    ++m_Stopped;
}

std::vector<VoiceState> NullAudioOutput::voices() const { return m_Voices; }

VoiceState* NullAudioOutput::FindVoice(VoiceId id) {
    auto it = std::lower_bound(m_Voices.begin(), m_Voices.end(), id, IdBelow);
    return it != m_Voices.end() && it->id == id ? &*it : nullptr;
}

// The pointer leads into the vector: a later start or stop may move or invalidate it.
const VoiceState* NullAudioOutput::Find(VoiceId id) const { return const_cast<NullAudioOutput*>(this)->FindVoice(id); }

std::vector<VoiceState> NullAudioOutput::VoicesOf(const AudioClip& clip) const {
    std::vector<VoiceState> list;
    for (const VoiceState& voice : m_Voices)
        if (voice.clip.get() == &clip) list.push_back(voice);
    return list;
}

}  // namespace engine
