/*
 * Plays one named clip at a time by moving a normalised time from 0 to 1. m_Playing is the running
 * clip's index, or -1 when nothing runs; m_Last outlives Stop and the clip's end, so
 * currentClipName can still answer. Enabling registers with the AnimatorSystem, which then drives
 * Advance; disabling unregisters and stops.
 */
#include "engine/animation/SimpleAnimation.h"

#include <cmath>

#include "engine/animation/AnimatorSystem.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"

namespace engine {

int SimpleAnimation::FindClip(std::string_view name) const {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int>(i);
    return -1;
}

bool SimpleAnimation::Play() {
    if (clips.empty()) return false;
    return defaultClip.empty() ? Play(clips.front().name) : Play(defaultClip);
}

bool SimpleAnimation::Play(std::string_view clipName) {
    int clip = FindClip(clipName);
    if (clip < 0) {
        Log::Warning("SimpleAnimation on '" + gameObject().Path() + "': no clip '" + std::string(clipName) + "'");
        return false;
    }
    m_Playing = m_Last = clip;
    m_NormalizedTime = 0.0f;
    return true;
}

void SimpleAnimation::Stop() { m_Playing = -1; }

void SimpleAnimation::Rewind() {
    m_Playing = -1;
    m_Last = -1;
    m_NormalizedTime = 0.0f;
}

bool SimpleAnimation::IsPlaying(std::string_view clipName) const {
    return m_Playing >= 0 && clips[m_Playing].name == clipName;
}

const std::string& SimpleAnimation::currentClipName() const {
    static const std::string none;
    return m_Last >= 0 && m_Last < static_cast<int>(clips.size()) ? clips[m_Last].name : none;
}

void SimpleAnimation::Advance(float deltaSeconds) {
    if (m_Playing < 0) return;
    if (m_Playing >= static_cast<int>(clips.size())) {  // the clip list was edited under us
        m_Playing = -1;
        return;
    }
    const Clip& clip = clips[m_Playing];
    // A clip without length completes in a single call. Otherwise, with length 0.5 and a step of
    // 0.1, time grows by 0.2: from 0.9 it reaches 1.1, which a loop wraps to 0.1 and a single play
    // clamps to 1.
    m_NormalizedTime += clip.length > 0.0f ? deltaSeconds / clip.length : 1.0f;
    if (m_NormalizedTime < 1.0f) return;
    if (clip.loop) {
        m_NormalizedTime -= std::floor(m_NormalizedTime);
    } else {
        m_NormalizedTime = 1.0f;
        m_Playing = -1;
    }
}

void SimpleAnimation::OnEnable() {
    m_System = &World::Current().System<AnimatorSystem>();
    m_System->Register(*this);
    if (playAutomatically) Play();
}

void SimpleAnimation::OnDisable() {
    if (m_System) m_System->Unregister(*this);
    m_System = nullptr;
    // Only playback ends here: the last clip and its time stay until Play or Rewind.
    m_Playing = -1;
}

}  // namespace engine
