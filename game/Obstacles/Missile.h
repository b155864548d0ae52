#pragma once

#include <memory>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/Obstacles/Obstacle.h"

namespace game {

// A missile in one lane, facing the oncoming runner. It waits until the runner is on the
// segment just before its own, then flies toward the runner, and stands whenever the world does.
class Missile : public Obstacle {
public:
    void Spawn(TrackSegment& segment, float t) override;
    void Setup() override { m_Ready = true; }
    void Impacted() override;
    // Also grounds it: not ready, not flying, no segment.
    void ResetForReuse() override;
    std::string_view kindName() const override { return "Missile"; }

    bool isReady() const { return m_Ready; }
    bool isFlying() const { return m_IsMoving; }

    // Configuration.
    engine::Handle<engine::Animator> animator;  // optional; triggers "Run" and "Death"
    std::vector<std::shared_ptr<const engine::AudioClip>> movingSound;  // one is looped while flying

    static constexpr int k_LeftMostLaneIndex = -1;
    static constexpr int k_RightMostLaneIndex = 1;
    static constexpr float k_Speed = 5.0f;  // units per second

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void Launch();

    engine::Handle<TrackSegment> m_OwnSegement;  // (sic) the segment the copy belongs to
    bool m_Ready = false;
    bool m_IsMoving = false;
    engine::Handle<engine::AudioSource> m_Audio;
};

}  // namespace game
