#pragma once

#include "game/Obstacles/Obstacle.h"

namespace game {

// A barricade in one lane or in two: the second goes in the next lane to the right, wrapping
// from the right lane round to the left one.
class SimpleBarricade : public Obstacle {
public:
    void Spawn(TrackSegment& segment, float t) override;
    std::string_view kindName() const override { return "SimpleBarricade"; }
    int maxCopiesPerSpawn() const override { return k_MaxObstacleCount; }

    static constexpr int k_MinObstacleCount = 1;
    static constexpr int k_MaxObstacleCount = 2;
    static constexpr int k_LeftMostLaneIndex = -1;
    static constexpr int k_RightMostLaneIndex = 1;
};

}  // namespace game
