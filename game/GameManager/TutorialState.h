#pragma once

#include "game/GameManager/GameState.h"

namespace game {

// The run with the tutorial's overlays. The game never enters it (the profile starts with the
// tutorial done), but the scene may carry one.
class TutorialState : public GameState {};

}  // namespace game
