#pragma once

#include <string>

#include "platform/tamper/ProtectedValue.h"

namespace game {

// One row of a board, as the service gave it.
struct PlayerRecord {
    std::string playerId;
    std::string playerName;  // the display name at the authentication service
    int rank = 0;            // 0 is the best
    platform::ProtectedDouble score;
};

}  // namespace game
