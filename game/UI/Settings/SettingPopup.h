#pragma once

#include <memory>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/UI/Settings/DataDeleteConfirmation.h"

namespace game {

// The settings popup of the loadout: three volume sliders, the ghost of a race on or off, and
// the way to the data deletion.
// Volumes change the mixer at once and the profile in memory; the profile is saved once, when
// the popup closes. On the popup's root object.
class SettingPopup : public engine::Component {
public:
    static constexpr float k_MinVolume = -80.0f;  // decibels of a slider at 0
    static constexpr const char* k_MasterVolumeFloatName = "MasterVolume";
    static constexpr const char* k_MusicVolumeFloatName = "MusicVolume";
    static constexpr const char* k_MasterSFXVolumeFloatName = "MasterSFXVolume";

    // A slider's place as decibels, linear in decibels (-80 at 0, 0 at 1), and back.
    static float SliderToDecibels(float value) { return k_MinVolume * (1.0f - value); }
    static float DecibelsToSlider(float decibels) { return decibels / -k_MinVolume + 1.0f; }

    // Shows the popup with the mixer's levels on the sliders.
    void Open();
    void UpdateUI();
    // The sliders' handlers: the level goes to the mixer and the profile (not saved yet).
    void MasterVolumeChangeValue(float value);
    void MusicVolumeChangeValue(float value);
    void MasterSFXVolumeChangeValue(float value);
    // The ghost of the best run in a race: shown or not, kept in the profile (saved when the
    // popup closes, like the volumes). The button's caption says which.
    void ToggleGhost();
    static constexpr const char* k_GhostOnLabel = "Ghost of your best: on";
    static constexpr const char* k_GhostOffLabel = "Ghost of your best: off";
    // Opens the deletion confirmation on behalf of the loadout.
    void DeleteData();
    // Saves the profile, then hides.
    void Close();

    std::shared_ptr<engine::AudioMixer> mixer;  // null: the music player's
    engine::Handle<engine::Slider> masterSlider;
    engine::Handle<engine::Slider> musicSlider;
    engine::Handle<engine::Slider> masterSFXSlider;
    engine::Handle<engine::Button> ghostButton;
    DataDeleteConfirmation::Owner loadoutState;  // the screen the popup belongs to, as the confirmation calls it
    engine::Handle<DataDeleteConfirmation> confirmationPopup;

private:
    engine::AudioMixer* Mixer() const;
    // The slider's level in decibels, set on the mixer parameter.
    float Apply(const char* parameter, float value);
    void ShowGhostSetting();

    float m_MasterVolume = 0.0f;  // decibels, the last read or set
    float m_MusicVolume = 0.0f;
    float m_MasterSFXVolume = 0.0f;
};

}  // namespace game
