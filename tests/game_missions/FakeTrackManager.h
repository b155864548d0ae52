#pragma once

#include <algorithm>
#include <vector>

#include "game/Tracks/TrackManager.h"

// A run the tests set by hand: distance, multiplier, the runner's state, and the colliders
// that a box query finds.
class FakeTrackManager : public game::TrackManager {
public:
    float distance = 0.0f;
    int currentMultiplier = 1;
    int coins = 0;
    bool jumping = false;
    bool sliding = false;
    glm::vec3 rootPosition{0.0f};
    glm::vec3 colliderSize{0.5f, 1.0f, 0.5f};
    std::vector<game::OverlapHit> collidersBelow;  // what the next box queries find

    // The last box asked for.
    mutable glm::vec3 queriedCenter{0.0f};
    mutable glm::vec3 queriedHalfExtents{0.0f};
    mutable size_t queriedCapacity = 0;

    float worldDistance() const override { return distance; }
    int multiplier() const override { return currentMultiplier; }
    int runnerCoins() const override { return coins; }
    bool isJumping() const override { return jumping; }
    bool isSliding() const override { return sliding; }
    glm::vec3 runnerRootPosition() const override { return rootPosition; }
    glm::vec3 runnerColliderSize() const override { return colliderSize; }
    int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                   std::span<game::OverlapHit> hits) const override {
        queriedCenter = center;
        queriedHalfExtents = halfExtents;
        queriedCapacity = hits.size();
        size_t count = std::min(hits.size(), collidersBelow.size());
        std::copy_n(collidersBelow.begin(), count, hits.begin());
        return static_cast<int>(count);
    }
};
