#pragma once

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "game/Tracks/RunServices.h"

namespace game::scenes {

// A game scene that shows the loadout, results or missions screen as the player meets it, for
// looking at them off-screen (--open loadout, gameover, missions): the run's world, the boards,
// the missions popup and the two states under a state machine. "gameover" plays a few seconds
// of a run first, so that the results have a score.
class FlowScreensPreview {
public:
    static constexpr const char* k_SceneName = "ScreensPreview";

    // Whether `screen` names one of the screens shown here.
    static bool Shows(const std::string& screen);
    static engine::SceneRecipe Recipe(std::string screen, std::shared_ptr<RunServices> services = nullptr);
};

}  // namespace game::scenes
