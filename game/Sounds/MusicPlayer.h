#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace game {

// The game's music: layered stems that play in sync. Stem 0 carries the current screen's
// tune; the others fade in as the runner gets faster. One per process, kept across scenes.
class MusicPlayer : public engine::Component {
public:
    struct Stem {
        engine::Handle<engine::AudioSource> source;
        std::shared_ptr<const engine::AudioClip> clip;  // played from the next restart on
        float startingSpeedRatio = 0.0f;                // heard from this speed ratio; <= 0: always
    };

    // The registered music player, or null (the screens work without one).
    static MusicPlayer* instance() { return s_Instance.Get(); }

    std::shared_ptr<engine::AudioMixer> mixer;
    std::vector<Stem> stems;
    float maxVolume = 0.1f;

    // Changes the clip of a stem; heard from the next RestartAllStems.
    void SetStem(int index, std::shared_ptr<const engine::AudioClip> clip);
    // The stem's clip, or null for an index out of range.
    std::shared_ptr<const engine::AudioClip> GetStem(int index) const;
    // Starts every stem together, silent, then after 0.05 s makes the always-heard ones audible.
    engine::Routine RestartAllStems();
    // Fades each stem toward audible or silent by the run's speed ratio (0 slowest, 1 fastest).
    void UpdateVolumes(float currentSpeedRatio);

    // The screens' pattern: when stem 0 does not hold `tune`, put it there and restart all
    // stems on the music player's own routines. Does nothing without a music player.
    static void PlayTune(std::shared_ptr<const engine::AudioClip> tune);

    // The mixer's exposed levels, in decibels.
    static constexpr const char* k_MasterVolumeName = "MasterVolume";
    static constexpr const char* k_MusicVolumeName = "MusicVolume";
    static constexpr const char* k_MasterSFXVolumeName = "MasterSFXVolume";
    static constexpr int k_TargetFrameRate = 30;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    // Starts the music and, once the player's profile is loaded, brings the mixer and the
    // profile's levels together.
    engine::Routine StartUp();
    // The profile's levels into the mixer, or the mixer's into a profile that has none yet (saved).
    void ApplyStoredVolumes();

    static inline engine::Handle<MusicPlayer> s_Instance;
    bool m_Registered = false;  // this is the process's music player, not a copy that removes itself
};

}  // namespace game
