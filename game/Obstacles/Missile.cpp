#include "game/Obstacles/Missile.h"

#include <cstdint>
#include <numbers>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/Tracks/TrackManager.h"
#include "game/Tracks/TrackSegment.h"

namespace game {

namespace {

int32_t RunHash() {
    static const int32_t s_Hash = engine::Animator::StringToHash("Run");
    return s_Hash;
}

int32_t DeathHash() {
    static const int32_t s_Hash = engine::Animator::StringToHash("Death");
    return s_Hash;
}

}  // namespace

void Missile::OnCreate() { m_Audio = GetComponent<engine::AudioSource>(); }

void Missile::Spawn(TrackSegment& segment, float t) {
    const int lane = engine::Random::Range(k_LeftMostLaneIndex, k_RightMostLaneIndex + 1);
    glm::vec3 pos;
    glm::quat rot;
    segment.GetPointAt(t, pos, rot);
    Obstacle* copy = PlaceCopy(segment, pos, rot, lane);
    auto* missile = dynamic_cast<Missile*>(copy);
    if (!missile) return;
    // Turned around, it faces the runner coming up the path.
    engine::Transform& placed = missile->transform();
    placed.SetRotation(placed.rotation() * glm::angleAxis(std::numbers::pi_v<float>, glm::vec3(0.0f, 1.0f, 0.0f)));
    missile->m_OwnSegement = &segment;
    missile->Setup();
}

void Missile::OnUpdate() {
    if (!m_Ready) return;
    const TrackSegment* own = m_OwnSegement.Get();
    const TrackManager* manager = own ? own->manager.Get() : nullptr;
    // It stands while the world stands (a hit, a pause).
    if (!manager || !manager->isMoving()) return;

    if (m_IsMoving) {
        engine::Transform& self = transform();
        self.Translate(self.forward() * (k_Speed * engine::Time::deltaTime()));
        return;
    }
    // Off it goes once the runner is on the segment right before its own.
    const TrackManager* track = TrackManager::instance();
    if (!track) return;
    const auto& segments = track->segments();
    if (segments.size() > 1 && segments[1] == m_OwnSegement) Launch();
}

void Missile::Launch() {
    if (engine::Animator* graph = animator.Get()) graph->SetTrigger(RunHash());
    if (engine::AudioSource* audio = m_Audio.Get(); audio && !movingSound.empty()) {
        audio->SetClip(movingSound[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(movingSound.size())))]);
        audio->loop = true;
        audio->Play();
    }
    m_IsMoving = true;
}

void Missile::ResetForReuse() {
    Obstacle::ResetForReuse();
    m_OwnSegement.Reset();
    m_Ready = false;
    m_IsMoving = false;
}

void Missile::Impacted() {
    // Its flight goes on: after the restart it flies past with its collider off.
    Obstacle::Impacted();
    if (engine::Animator* graph = animator.Get()) graph->SetTrigger(DeathHash());
}

}  // namespace game
