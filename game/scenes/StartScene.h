#pragma once

#include "engine/core/World.h"

namespace game::scenes {

// The start screen, "Start", laid out for a portrait phone: the title and the version, the
// Start button, the sign-in panel (username, masked password, Sign In and Sign Up, a status
// line), the no-internet panel with Try again, and the previous season's welcome panel. It
// also makes the two objects that outlive it: the account manager and the previous-season
// reader (later loads of the screen find them and leave them be).
class StartScene {
public:
    static engine::SceneRecipe Recipe();
};

}  // namespace game::scenes
