#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "game/GameManager/GameState.h"
#include "game/scenes/RunWorld.h"

namespace game::scenes {

// The run's screen for a portrait phone, on a canvas of its own (hidden until a run starts):
// the run's figures along the top with the hearts below them, the countdown, the pause button
// and its menu, the power-ups in effect down the left side, the carried power-up bottom right,
// and the second-chance popup with its alert. Builds the run state over it on `stateObject`.
class RunScreen {
public:
    static constexpr const char* k_PowerupIconName = "PowerupIcon";

    static GameState& Build(engine::World& world, engine::GameObject& stateObject, const RunWorld& run);

    // One power-up on the run screen: its picture over the bar of the time it has left.
    static engine::Template& PowerupIconTemplate(engine::World& world);
};

}  // namespace game::scenes
