#include "game/Sounds/MusicPlayer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace game {

void MusicPlayer::OnCreate() {
    if (MusicPlayer* live = s_Instance.Get(); live && live != this) {
        world().Destroy(gameObject());
        return;
    }
    s_Instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void MusicPlayer::OnDestroy() {
    if (s_Instance.Get() == this) s_Instance.Reset();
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
    for (Stem& stem : stems)
        if (engine::AudioSource* source = stem.source.Get())
            source->SetVolume(stem.startingSpeedRatio > 0.0f ? 0.0f : maxVolume);
}

void MusicPlayer::UpdateVolumes(float currentSpeedRatio) {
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
    if (!player || player->GetStem(0) == tune) return;
    player->SetStem(0, std::move(tune));
    player->StartCoroutine(player->RestartAllStems());
}

}  // namespace game
