#pragma once

namespace game {

// The mission kinds; the numbers are also how a kind is written in the saved mission list.
enum class MissionType : int {
    SINGLE_RUN = 0,
    PICKUP = 1,
    OBSTACLE_JUMP = 2,
    SLIDING = 3,
    MULTIPLIER = 4,
    MAX = 5,
};

}  // namespace game
