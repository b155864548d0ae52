#pragma once

#include "engine/core/Component.h"
#include "game/scenes/LeaderboardScreens.h"

namespace game::scenes {

// Where the game scene keeps its board and account screens, for the tools that open one by
// name (--open). The loadout starts the leaderboard client and asks a new player for a name.
class BoardScreensHolder : public engine::Component {
public:
    LeaderboardScreens screens;
};

}  // namespace game::scenes
