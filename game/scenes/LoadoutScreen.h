#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "game/GameManager/LoadoutState.h"
#include "game/content/ContentTemplates.h"
#include "game/scenes/LeaderboardScreens.h"
#include "game/scenes/MissionScreens.h"
#include "game/scenes/RunWorld.h"

namespace game::scenes {

// The loadout screen and its state, laid out for a portrait phone: the hero on its stand over
// the menu background, the character's name, the theme and power-up choosers, the run button
// (and the race against the best run),
// and the shop, boards, missions and settings buttons. Call it while the game scene is being
// assembled; the state still has to be added to the GameManager's states.
class LoadoutScreen {
public:
    static LoadoutScreen Build(engine::World& world, const RunWorld& run, const content::RegisteredContent& content,
                               const LeaderboardScreens& boards, const MissionScreens& missions);

    engine::Handle<LoadoutState> state;
    engine::Handle<engine::GameObject> canvas;  // the screen (the state's inventoryCanvas)
    engine::Handle<engine::GameObject> background;
    engine::Handle<engine::Button> runButton;
    engine::Handle<engine::Button> raceButton;  // "Race your best", while a best run is kept
    engine::Handle<engine::Button> shopButton;
    engine::Handle<engine::Button> boardsButton;
    engine::Handle<engine::Button> missionsButton;
    engine::Handle<engine::Button> settingsButton;
    engine::Handle<engine::Button> previousPowerupButton;
    engine::Handle<engine::Button> nextPowerupButton;
    engine::Handle<engine::Button> unequipButton;
    engine::Handle<engine::Button> previousThemeButton;
    engine::Handle<engine::Button> nextThemeButton;
};

}  // namespace game::scenes
