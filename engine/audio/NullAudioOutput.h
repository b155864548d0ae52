#pragma once

#include <vector>

#include "engine/audio/AudioOutput.h"

namespace engine {

// The headless output: renders nothing but keeps the latest state of every live voice, so
// that tests and the headless runner can see what plays, where and how loud.
class NullAudioOutput : public AudioOutput {
public:
    NullAudioOutput() { m_Voices.reserve(32); }

    void VoiceStarted(const VoiceState& voice) override;
    void VoiceUpdated(const VoiceState& voice) override;
    void VoiceStopped(VoiceId id) override;

    // Live voices, oldest first.
    std::vector<VoiceState> voices() const;
    const VoiceState* Find(VoiceId id) const;
    // The live voices playing a clip.
    std::vector<VoiceState> VoicesOf(const AudioClip& clip) const;
    size_t startedCount() const { return m_Started; }
    size_t stoppedCount() const { return m_Stopped; }

private:
    VoiceState* FindVoice(VoiceId id);

    // In id order, which is the order they started in; a list rather than a tree of nodes, so
    // that a voice starting and ending costs no allocation once the list has room.
    std::vector<VoiceState> m_Voices;
    size_t m_Started = 0;
    size_t m_Stopped = 0;
};

}  // namespace engine
