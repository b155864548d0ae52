#include "game/Obstacles/SimpleBarricade.h"

#include "engine/core/Random.h"
#include "game/Tracks/TrackSegment.h"

namespace game {

void SimpleBarricade::Spawn(TrackSegment& segment, float t) {
    // The count first, then the first lane: the track's seed lays the same barricades.
    const int count = engine::Random::Range(k_MinObstacleCount, k_MaxObstacleCount + 1);
    const int startLane = engine::Random::Range(k_LeftMostLaneIndex, k_RightMostLaneIndex + 1);

    glm::vec3 pos;
    glm::quat rot;
    segment.GetPointAt(t, pos, rot);
    for (int i = 0; i < count; ++i) {
        int lane = startLane + i;
        if (lane > k_RightMostLaneIndex) lane = k_LeftMostLaneIndex;
        PlaceCopy(segment, pos, rot, lane);
    }
}

}  // namespace game
