#pragma once

#include <memory>

#include "engine/core/World.h"
#include "game/GameManager/IAnalytics.h"
#include "game/Tracks/RunServices.h"

namespace game::scenes {

struct MainSceneOptions {
    std::shared_ptr<RunServices> services;   // outlives the scene; a local profile when null
    std::shared_ptr<IAnalytics> analytics;   // where the state machine's events go; none when null
    int seed = -1;                           // -1: a new track every run
    bool online = false;                     // the boards, the account, the menu and push messages
};

// The game scene "Main": the run's world, the state machine with its three states (the loadout
// first, the run, the results) and their screens. Online it also carries the leaderboard client
// and its screens, the account screens, the main menu panel and the push controller.
class MainScene {
public:
    static constexpr const char* k_Name = "Main";

    static engine::SceneRecipe Recipe(MainSceneOptions options = {});

    // Starts a run the way the player does, with the run button of the loadout when it is up;
    // whether the run state is now on top. The tools, the autoplay bot and the benches come in
    // this way.
    static bool StartRun(engine::World& world);
};

}  // namespace game::scenes
