#pragma once

#include <memory>

#include "engine/core/World.h"
#include "game/Tracks/RunServices.h"

namespace game::scenes {

// A game scene that runs straight away: the run's world with a countdown and a line of run
// figures, started as soon as the scene stands and begun again when the player presses
// Enter. It serves the window and the headless tools until the game's own flow (loadout, run
// and game-over states) assembles "Main".
// Online, it also carries the leaderboards and the account: the player is signed in, a
// "Boards" button (or L) opens the board screen and an "Account" button (or P) the account
// screens, and the end of a run posts its values and shows the small board.
class RunPreviewScene {
public:
    // The scene recipe named "Main". `services` outlives the scene (a local profile when null).
    static engine::SceneRecipe Recipe(std::shared_ptr<RunServices> services = nullptr, int seed = -1,
                                      bool online = false);
};

}  // namespace game::scenes
