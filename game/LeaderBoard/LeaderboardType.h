#pragma once

namespace game {

// The three boards of the game.
enum class LeaderboardType : int {
    Main = 0,     // the best run score
    Weekly = 1,   // the best run score of the current week
    Diamond = 2,  // ordinary pickups collected in runs
};

}  // namespace game
