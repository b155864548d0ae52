#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/GameManager/GameOverState.h"
#include "game/scenes/LeaderboardScreens.h"
#include "game/scenes/MissionScreens.h"
#include "game/scenes/RunWorld.h"

namespace game::scenes {

// The results screen and its state, laid out for a portrait phone: the run's score, a loading
// line, room for the small board, and the run-again, loadout, shop and boards buttons. Call it
// while the game scene is being assembled; the state still has to be added to the
// GameManager's states.
class GameOverScreen {
public:
    static GameOverScreen Build(engine::World& world, const RunWorld& run, const LeaderboardScreens& boards,
                                const MissionScreens& missions);

    engine::Handle<GameOverState> state;
    engine::Handle<engine::GameObject> canvas;  // the screen (the state's canvas)
    engine::Handle<engine::Text> scoreText;
    engine::Handle<engine::GameObject> loadingPanel;
    engine::Handle<engine::Button> runAgainButton;
    engine::Handle<engine::Button> loadoutButton;
    engine::Handle<engine::Button> shopButton;
    engine::Handle<engine::Button> boardsButton;
};

}  // namespace game::scenes
