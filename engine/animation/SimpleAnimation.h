#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class AnimatorSystem;

// A plain clip player for props that need no graph (a barrier that falls over when hit):
// named clips with a length, one of them the default. The renderer poses the object from
// the playing clip and its normalised time.
class SimpleAnimation : public Component {
public:
    struct Clip {
        std::string name;
        float length = 1.0f;  // seconds
        bool loop = false;
    };

    std::vector<Clip> clips;
    std::string defaultClip;          // the first clip when empty
    bool playAutomatically = false;   // play the default clip each time the object is enabled

    // Plays the default clip from its start; false when there is no clip.
    bool Play();
    // Plays a clip by name from its start; false (and a warning) when there is none.
    bool Play(std::string_view clipName);
    void Stop();
    // Back to no clip played at all, as a new component stands (a reused prop stands up again).
    void Rewind();

    bool isPlaying() const { return m_Playing >= 0; }
    bool IsPlaying(std::string_view clipName) const;
    // The clip playing or last played, empty when none.
    const std::string& currentClipName() const;
    // 0..1 through the clip (loops wrap; a finished clip rests at 1).
    float normalizedTime() const { return m_NormalizedTime; }

    void Advance(float deltaSeconds);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int FindClip(std::string_view name) const;

    int m_Playing = -1;
    int m_Last = -1;
    float m_NormalizedTime = 0.0f;
    AnimatorSystem* m_System = nullptr;
};

}  // namespace engine
