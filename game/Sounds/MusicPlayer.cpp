/*
 * Keeps one music player alive across scenes and drives its stems as parallel audio sources.
 * OnCreate settles which copy is registered, and only that one runs StartUp, which starts the
 * stems and then follows the profile through sign-ins and sign-outs. Clips reach the sources only
 * in RestartAllStems, so SetStem alone changes nothing audible. UpdateVolumes needs calling
 * repeatedly, as each call moves the volumes by one frame's step.
 */
#include "game/Sounds/MusicPlayer.h"

#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/PlayerData/GameData.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

void MusicPlayer::OnCreate() {
    if (MusicPlayer* live = s_Instance.Get(); live && live != this) {
        world().Destroy(gameObject());
        return;
    }
    s_Instance = this;
    m_Registered = true;
    engine::Device::Instance().App().SetTargetFrameRate(k_TargetFrameRate);
    engine::AudioListener::SetPause(false);
    world().DontDestroyOnLoad(gameObject());
}

void MusicPlayer::OnStart() {
    if (m_Registered) StartCoroutine(StartUp());
}

void MusicPlayer::OnDestroy() {
    // A surplus copy is destroyed too, and must not clear the handle to the registered player.
    if (s_Instance.Get() == this) s_Instance.Reset();
}

engine::Routine MusicPlayer::StartUp() {
    // The profile is made and loaded by the sign-in (PlayerData::Create), which the start
    // screen runs; before it has loaded there are no levels of the player's to take or give.
    const auto loaded = [] { return PlayerData::instance() && PlayerData::instance()->isSynced(); };
    // A profile that is already loaded sets the levels before the first stem plays.
    if (loaded()) ApplyStoredVolumes();
    // Until then the music plays at the mixer's levels.
    StartCoroutine(RestartAllStems());
    for (;;) {
        co_await engine::WaitUntil{loaded};
        ApplyStoredVolumes();
        // The music player outlives a sign-out: the next player to sign in brings their own levels.
        co_await engine::WaitUntil{[&loaded] { return !loaded(); }};
    }
}

void MusicPlayer::ApplyStoredVolumes() {
    PlayerData* profile = PlayerData::instance();
    if (!profile || !mixer) return;
    GameData& data = profile->gameData;
    // The master level alone decides for all three: at or below the marker, the profile's music
    // and effects levels are overwritten as well. A parameter the mixer lacks counts as 0 dB.
    if (data.masterVolume <= GameData::k_VolumeNotSet) {
        data.masterVolume = mixer->GetFloat(k_MasterVolumeName).value_or(0.0f);
        data.musicVolume = mixer->GetFloat(k_MusicVolumeName).value_or(0.0f);
        data.masterSFXVolume = mixer->GetFloat(k_MasterSFXVolumeName).value_or(0.0f);
        profile->Save();
    } else {
        mixer->SetFloat(k_MasterVolumeName, data.masterVolume);
        mixer->SetFloat(k_MusicVolumeName, data.musicVolume);
        mixer->SetFloat(k_MasterSFXVolumeName, data.masterSFXVolume);
    }
}

void MusicPlayer::SetStem(int index, std::shared_ptr<const engine::AudioClip> clip) {
    if (index < 0 || index >= static_cast<int>(stems.size())) {
        engine::Log::Error("Trying to set an undefined stem");
        return;
    }
    stems[static_cast<size_t>(index)].clip = std::move(clip);
}

std::shared_ptr<const engine::AudioClip> MusicPlayer::GetStem(int index) const {
    if (index < 0 || index >= static_cast<int>(stems.size())) return nullptr;
    return stems[static_cast<size_t>(index)].clip;
}

engine::Routine MusicPlayer::RestartAllStems() {
    for (Stem& stem : stems) {
        if (engine::AudioSource* source = stem.source.Get()) {
            source->SetClip(stem.clip);
            source->SetVolume(0.0f);
            source->Play();
        }
    }
    co_await engine::WaitSeconds{0.05f};
    // Stems with a ratio above 0 stay silent here until UpdateVolumes raises them.
    for (Stem& stem : stems)
        if (engine::AudioSource* source = stem.source.Get())
            source->SetVolume(stem.startingSpeedRatio > 0.0f ? 0.0f : maxVolume);
}

void MusicPlayer::UpdateVolumes(float currentSpeedRatio) {
    // Volume moves by 0.5 per second: at 30 frames a second a step is about 0.017, so a fade from
    // 0 to 0.1 takes about six frames. Within one step of the target the volume is set to it
    // exactly, which prevents swinging around it.
    const float step = engine::Time::deltaTime() * 0.5f;
    for (Stem& stem : stems) {
        engine::AudioSource* source = stem.source.Get();
        if (!source) continue;
        const float target = stem.startingSpeedRatio <= currentSpeedRatio ? maxVolume : 0.0f;
        const float now = source->volume();
        if (std::fabs(now - target) > step)
            source->SetVolume(now + (target > now ? step : -step));
        else
            source->SetVolume(target);
    }
}

void MusicPlayer::PlayTune(std::shared_ptr<const engine::AudioClip> tune) {
    MusicPlayer* player = instance();
    // Clips are compared by pointer, so asking for the tune already in stem 0 lets the music run
    // on without a restart.
    if (!player || player->GetStem(0) == tune) return;
    player->SetStem(0, std::move(tune));
    player->StartCoroutine(player->RestartAllStems());
}

}  // namespace game
