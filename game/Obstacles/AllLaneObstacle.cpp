/*
 * Places the copy at the path point for t; lane 0 means no sideways shift.
 */
#include "game/Obstacles/AllLaneObstacle.h"

#include "game/Tracks/TrackSegment.h"

namespace game {

void AllLaneObstacle::Spawn(TrackSegment& segment, float t) {
    glm::vec3 pos;
    glm::quat rot;
    segment.GetPointAt(t, pos, rot);
    PlaceCopy(segment, pos, rot, 0);
}

}  // namespace game
