#pragma once

#include "platform/tamper/ProtectedValue.h"

namespace game {

// The player's own value on each board, in memory only (never in the saved profile).
class ScoreHandler {
public:
    platform::ProtectedDouble MainBoardScore;
    platform::ProtectedDouble WeekBoardScore;
    platform::ProtectedDouble DiamondBoardScore;
};

}  // namespace game
