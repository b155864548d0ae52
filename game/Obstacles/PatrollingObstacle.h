#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/Obstacles/Obstacle.h"

namespace game {

// An obstacle that sweeps sideways from the right lane to the left one and back, one sweep
// out and back per patrol cycle; it stops where it is once the runner hits it.
class PatrollingObstacle : public Obstacle {
public:
    void Spawn(TrackSegment& segment, float t) override;
    // Starts the patrol on a new copy: sound, the right lane, a cycle time, the walk's pace.
    void Setup() override;
    void Impacted() override;
    // Also stops the patrol and forgets its sweep, segment and pace.
    void ResetForReuse() override;
    std::string_view kindName() const override { return "PatrollingObstacle"; }

    bool isMoving() const { return m_isMoving; }
    float maxSpeed() const { return m_MaxSpeed; }  // units per second along the sweep
    float currentPos() const { return m_CurrentPos; }
    glm::vec3 originalPosition() const { return m_OriginalPosition; }

    // Configuration.
    float minTime = 2.0f;  // seconds of the shortest patrol cycle
    float maxTime = 5.0f;  // seconds of the longest
    engine::Handle<engine::Animator> animator;  // optional; "SpeedRatio" (float) and "Dead" (trigger)
    std::vector<std::shared_ptr<const engine::AudioClip>> patrollingSound;  // one is looped while patrolling

    static constexpr float k_LaneOffsetToFullWidth = 2.0f;  // lane offsets from one outer lane to the other

protected:
    void OnUpdate() override;

private:
    float LaneOffset() const;

    engine::Handle<TrackSegment> m_Segement;  // (sic) the segment the copy belongs to
    glm::vec3 m_OriginalPosition{0.0f};       // start of the sweep, relative to the parent
    glm::vec3 m_LocalRight{1.0f, 0.0f, 0.0f};  // the copy's right, in its parent's space
    float m_MaxSpeed = 0.0f;
    float m_CurrentPos = 0.0f;  // distance patrolled so far
    engine::Handle<engine::AudioSource> m_Audio;
    bool m_isMoving = false;
};

}  // namespace game
