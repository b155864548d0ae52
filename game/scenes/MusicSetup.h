#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/World.h"
#include "game/Sounds/MusicPlayer.h"

namespace game::scenes {

// The game's mixer and its music player, for the scenes that have one. The first scene that
// builds the music player keeps it for the process; a copy built by a later scene removes itself.
class MusicSetup {
public:
    // The starting speed ratios of the run's layers.
    static constexpr float k_DrumsFrom = 0.3f;
    static constexpr float k_ArpeggioFrom = 0.6f;
    // Three stems summed with the effects on top must stay clear of the output's limit.
    static constexpr float k_StemVolume = 0.35f;
    static constexpr float k_EffectsDecibels = -6.0f;  // the effects group's starting level

    // "Master" with "Music" and "SFX" below it; "MasterVolume", "MusicVolume" and
    // "MasterSFXVolume" are their levels, 0 dB but the effects' k_EffectsDecibels.
    static std::shared_ptr<engine::AudioMixer> CreateMixer();

    // The music player on an object of its own in the scene being built: stem 0 plays `tune`
    // (the menu's when null), stem 1 the run's drums and stem 2 its arpeggio, all looping
    // through the mixer's music group.
    static MusicPlayer& Build(engine::World& world, std::shared_ptr<const engine::AudioClip> tune = nullptr);

    // The synthesised tune of that name (content/audio/music.json), or null.
    static std::shared_ptr<const engine::AudioClip> Tune(const char* name);
};

}  // namespace game::scenes
