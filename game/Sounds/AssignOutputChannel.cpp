#include "game/Sounds/AssignOutputChannel.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "game/Sounds/MusicPlayer.h"

namespace game {

void AssignOutputChannel::OnCreate() {
    auto* source = gameObject().GetComponent<engine::AudioSource>();
    if (!source) {
        engine::Log::Error("That object don't have any audio source, can't change it's output: " + gameObject().Path());
        world().Destroy(*this);
        return;
    }
    // Without a music player (a run on its own, in tests or the benchmark) there is no mixer to
    // route to, and the source plays unmixed.
    MusicPlayer* music = MusicPlayer::instance();
    if (!music || !music->mixer) return;
    const auto groups = music->mixer->FindMatchingGroups(mixerGroup);
    if (groups.empty()) {
        engine::Log::Error("Could not find any group called " + mixerGroup);
        return;
    }
    for (const auto& group : groups) {
        if (group->name() == mixerGroup) {
            source->SetOutputGroup(group);
            return;
        }
    }
}

AssignOutputChannel& AssignOutputChannel::AddTo(engine::GameObject& object, std::string group) {
    // Named before it wakes, as a scene would have it.
    engine::World& world = object.scene().world();
    world.BeginAssembly();
    auto& channel = object.AddComponent<AssignOutputChannel>();
    channel.mixerGroup = std::move(group);
    world.EndAssembly();
    return channel;
}

}  // namespace game
