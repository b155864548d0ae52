#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>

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
        glm::vec2 buttonPosition{-362.0f, -80.0f};  // of the "Menu" button, from the top right corner
        glm::vec2 buttonSize{108.0f, 44.0f};
    };

    // Builds the panel (hidden) and its "Menu" button under the canvas.
    static void Build(engine::World& world, engine::GameObject& canvas, Options options);
};

}  // namespace game::scenes
