/*
 * Builds a mixer with one root and two child groups, and an object whose three child sources all
 * feed the music group. Build makes the mixer first, because the group given to each source is
 * looked up in it. The sources start silent and nothing here starts playback: clips and ratios go
 * to the player in its stems list, and the player takes it from there.
 */
#include "game/scenes/MusicSetup.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "game/Sounds/AssignOutputChannel.h"
#include "game/content/AudioLibrary.h"

namespace game::scenes {

std::shared_ptr<engine::AudioMixer> MusicSetup::CreateMixer() {
    auto mixer = std::make_shared<engine::AudioMixer>("Master");
    mixer->AddGroup(AssignOutputChannel::k_MusicGroup, "Master");
    mixer->AddGroup(AssignOutputChannel::k_EffectsGroup, "Master");
    mixer->ExposeParameter(MusicPlayer::k_MasterVolumeName, "Master");
    // A parameter finds its group by path, root name first, so the groups are added above under
    // the same constants.
    mixer->ExposeParameter(MusicPlayer::k_MusicVolumeName, std::string("Master/") + AssignOutputChannel::k_MusicGroup);
    mixer->ExposeParameter(MusicPlayer::k_MasterSFXVolumeName,
                           std::string("Master/") + AssignOutputChannel::k_EffectsGroup);
    // The effects are made near full scale; a little lower they sit with the music.
    mixer->SetFloat(MusicPlayer::k_MasterSFXVolumeName, k_EffectsDecibels);
    return mixer;
}

std::shared_ptr<const engine::AudioClip> MusicSetup::Tune(const char* name) {
    return content::AudioLibrary::Instance().Clip(name);
}

MusicPlayer& MusicSetup::Build(engine::World& world, std::shared_ptr<const engine::AudioClip> tune) {
    engine::GameObject& object = world.CreateObject("MusicPlayer");
    auto& player = object.AddComponent<MusicPlayer>();
    player.mixer = CreateMixer();
    player.maxVolume = k_StemVolume;
    const auto music = player.mixer->FindGroup(std::string("Master/") + AssignOutputChannel::k_MusicGroup);
    const struct {
        const char* name;
        std::shared_ptr<const engine::AudioClip> clip;
        float from;
    } layers[] = {{"Tune", tune ? tune : Tune(content::AudioLibrary::k_MenuTheme), 0.0f},
                  {"Drums", Tune(content::AudioLibrary::k_RunDrums), k_DrumsFrom},
                  {"Arpeggio", Tune(content::AudioLibrary::k_RunArpeggio), k_ArpeggioFrom}};
    // The array order becomes the index in stems, so moving a row changes which stem is which.
    for (const auto& layer : layers) {
        engine::GameObject& stemObject = object.CreateChild(layer.name);
        auto& source = stemObject.AddComponent<engine::AudioSource>();
        source.loop = true;
        source.SetVolume(0.0f);
        source.SetOutputGroup(music);
        // The clip goes into the stem's record and is not set on the source.
        player.stems.push_back({engine::Handle<engine::AudioSource>(&source), layer.clip, layer.from});
    }
    return player;
}

}  // namespace game::scenes
