/*
 * Keeps the volume sliders, the mixer and the profile in step. Opening reads the mixer's levels,
 * places the sliders and passes each value through the handler for that slider, so the levels also
 * reach the profile in memory. Changes made here, the ghost switch included, are saved by Close.
 */
#include "game/UI/Settings/SettingPopup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Sounds/MusicPlayer.h"

namespace game {

// The popup's own mixer comes first, then the music player's. The result is null when there is
// neither, and callers then leave the levels alone.
engine::AudioMixer* SettingPopup::Mixer() const {
    if (mixer) return mixer.get();
    MusicPlayer* music = MusicPlayer::instance();
    return music ? music->mixer.get() : nullptr;
}

void SettingPopup::Open() {
    gameObject().SetActive(true);
    UpdateUI();
}

void SettingPopup::UpdateUI() {
    ShowGhostSetting();
    engine::AudioMixer* levels = Mixer();
    if (!levels) return;
    // A parameter that gives no value counts as 0 decibels, which puts its slider at 1, the loud
    // end.
    m_MasterVolume = levels->GetFloat(k_MasterVolumeFloatName).value_or(0.0f);
    m_MusicVolume = levels->GetFloat(k_MusicVolumeFloatName).value_or(0.0f);
    m_MasterSFXVolume = levels->GetFloat(k_MasterSFXVolumeFloatName).value_or(0.0f);
    // Placing a slider runs its handler, which writes the same level back, whether or not the
    // slider moved.
    const auto place = [this](engine::Handle<engine::Slider>& slider, float level, void (SettingPopup::*handler)(float)) {
        engine::Slider* control = slider.Get();
        if (!control) return;
        // At -20 decibels the slider goes to -20 / 80 + 1 = 0.75. It is set without notifying so
        // that the handler runs once, from the call below.
        control->SetValueWithoutNotify(DecibelsToSlider(level));
        (this->*handler)(control->value());
    };
    place(masterSlider, m_MasterVolume, &SettingPopup::MasterVolumeChangeValue);
    place(musicSlider, m_MusicVolume, &SettingPopup::MusicVolumeChangeValue);
    place(masterSFXSlider, m_MasterSFXVolume, &SettingPopup::MasterSFXVolumeChangeValue);
}

// A slider at 0.25 gives -80 * 0.75 = -60 decibels. The level is returned even without a mixer, so
// the profile still receives it.
float SettingPopup::Apply(const char* parameter, float value) {
    const float level = SliderToDecibels(value);
    if (engine::AudioMixer* levels = Mixer()) levels->SetFloat(parameter, level);
    return level;
}

void SettingPopup::MasterVolumeChangeValue(float value) {
    m_MasterVolume = Apply(k_MasterVolumeFloatName, value);
    if (PlayerData* profile = PlayerData::instance()) profile->gameData.masterVolume = m_MasterVolume;
}

void SettingPopup::MusicVolumeChangeValue(float value) {
    m_MusicVolume = Apply(k_MusicVolumeFloatName, value);
    if (PlayerData* profile = PlayerData::instance()) profile->gameData.musicVolume = m_MusicVolume;
}

void SettingPopup::MasterSFXVolumeChangeValue(float value) {
    m_MasterSFXVolume = Apply(k_MasterSFXVolumeFloatName, value);
    if (PlayerData* profile = PlayerData::instance()) profile->gameData.masterSFXVolume = m_MasterSFXVolume;
}

void SettingPopup::ToggleGhost() {
    if (PlayerData* profile = PlayerData::instance()) profile->gameData.showGhost = !profile->gameData.showGhost;
    ShowGhostSetting();
}

void SettingPopup::ShowGhostSetting() {
    engine::Button* button = ghostButton.Get();
    if (!button) return;
    const PlayerData* profile = PlayerData::instance();
    // Without a profile the caption reads as on.
    const bool shown = !profile || profile->gameData.showGhost;
    if (engine::Text* caption = button->gameObject().GetComponentInChildren<engine::Text>(true))
        caption->text = shown ? k_GhostOnLabel : k_GhostOffLabel;
}

void SettingPopup::DeleteData() {
    if (DataDeleteConfirmation* confirmation = confirmationPopup.Get()) confirmation->Open(loadoutState);
}

void SettingPopup::Close() {
    if (PlayerData* profile = PlayerData::instance()) profile->Save();
    gameObject().SetActive(false);
}

}  // namespace game
