#pragma once

#include <span>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

// A collider found by a box query, as the missions see it: the obstacle component on its
// object (none when it carries no obstacle) and whether that obstacle is a barrier across
// every lane.
struct OverlapHit {
    engine::Handle<engine::Component> obstacle;
    bool isAllLaneObstacle = false;
};

// The run's world as the missions read it: how far and how fast the run has gone, and what
// the runner is doing. The track manager of the run implements it.
class TrackManager {
public:
    virtual ~TrackManager() = default;

    // The run.
    virtual float worldDistance() const = 0;  // distance run since the fresh run began
    virtual int multiplier() const = 0;       // the score multiplier, power-ups included

    // The runner.
    virtual int runnerCoins() const = 0;                 // coins picked up in this run
    virtual bool isJumping() const = 0;
    virtual bool isSliding() const = 0;
    virtual glm::vec3 runnerRootPosition() const = 0;    // world position of the runner's root
    virtual glm::vec3 runnerColliderSize() const = 0;    // size of the runner's collider box

    // Fills `hits` with the colliders of any layer that overlap the world-aligned box, at
    // most hits.size() of them, and returns how many it found.
    virtual int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, std::span<OverlapHit> hits) const = 0;
};

}  // namespace game
