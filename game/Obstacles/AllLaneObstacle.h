#pragma once

#include "game/Obstacles/Obstacle.h"

namespace game {

// A barrier across all three lanes, placed on the path itself.
class AllLaneObstacle : public Obstacle {
public:
    void Spawn(TrackSegment& segment, float t) override;
    bool spansAllLanes() const override { return true; }
    std::string_view kindName() const override { return "AllLaneObstacle"; }
};

}  // namespace game
