#pragma once

#include "engine/core/Component.h"

namespace game {

// A button that starts the game: the first press on a new profile marks the first step of
// the tutorial and reports the player's first interaction.
class StartButton : public engine::Component {
public:
    static constexpr const char* k_FirstInteraction = "start_button_pressed";
    static constexpr const char* k_Scene = "main";

    void StartGame();
};

}  // namespace game
