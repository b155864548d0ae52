#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

// Routes the audio source on its object to a group of the music player's mixer, named by
// `mixerGroup` ("Music", "SFX"), when it is created.
class AssignOutputChannel : public engine::Component {
public:
    std::string mixerGroup;

    // Adds one to an object that has (or is about to get) its audio source.
    static AssignOutputChannel& AddTo(engine::GameObject& object, std::string group);

    // The effects' and the music's groups of the game's mixer.
    static constexpr const char* k_EffectsGroup = "SFX";
    static constexpr const char* k_MusicGroup = "Music";

protected:
    void OnCreate() override;
};

}  // namespace game
