#pragma once

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game::scenes {

// A small main menu over the game scene, opened with its "Menu" button: the buttons the
// operators' document switches, the main-menu and leaderboard messages, and the update panel
// with the way to the store page. UIHandler applies the document once, when the scene starts.
class MainMenuPanel {
public:
    struct Options {
        std::string storePageUrl;
        std::function<void()> openBoards;  // the Leaderboard button; nothing when empty
    };

    // Builds the panel (hidden) and its "Menu" button under the canvas.
    static void Build(engine::World& world, engine::GameObject& canvas, Options options);
};

}  // namespace game::scenes
