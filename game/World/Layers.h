#pragma once

#include <string_view>

namespace game {

// The physics layers of the run, by name.
struct Layers {
    static constexpr int k_Pickups = 8;   // coins and premium collectibles
    static constexpr int k_Obstacle = 9;  // every obstacle's colliders
    static constexpr int k_Powerups = 10;

    // The layer of that name, or -1.
    static constexpr int NameToLayer(std::string_view name) {
        if (name == "Pickup") return k_Pickups;
        if (name == "Obstacle") return k_Obstacle;
        if (name == "Powerup") return k_Powerups;
        return -1;
    }
};

}  // namespace game
