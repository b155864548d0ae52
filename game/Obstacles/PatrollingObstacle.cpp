#include "game/Obstacles/PatrollingObstacle.h"

#include <cmath>
#include <cstdint>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/Tracks/TrackManager.h"
#include "game/Tracks/TrackSegment.h"

namespace game {

namespace {

int32_t SpeedRatioHash() {
    static const int32_t s_Hash = engine::Animator::StringToHash("SpeedRatio");
    return s_Hash;
}

int32_t DeadHash() {
    static const int32_t s_Hash = engine::Animator::StringToHash("Dead");
    return s_Hash;
}

// Rises from 0 to `length` and falls back, again and again.
float PingPong(float t, float length) {
    if (length <= 0.0f) return 0.0f;
    return length - std::fabs(std::fmod(t, 2.0f * length) - length);
}

}  // namespace

void PatrollingObstacle::Spawn(TrackSegment& segment, float t) {
    glm::vec3 pos;
    glm::quat rot;
    segment.GetPointAt(t, pos, rot);
    Obstacle* copy = PlaceCopy(segment, pos, rot, 0);
    auto* patrol = dynamic_cast<PatrollingObstacle*>(copy);
    if (!patrol) return;
    patrol->m_Segement = &segment;
    patrol->Setup();
}

float PatrollingObstacle::LaneOffset() const {
    const TrackSegment* segment = m_Segement.Get();
    return segment ? LaneOffsetOf(*segment) : 1.0f;
}

void PatrollingObstacle::Setup() {
    m_Audio = GetComponent<engine::AudioSource>();
    if (engine::AudioSource* audio = m_Audio.Get(); audio && !patrollingSound.empty()) {
        audio->loop = true;
        audio->SetClip(patrollingSound[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(patrollingSound.size())))]);
        audio->Play();
    }

    // The sweep is laid out in the parent's space, so a patrol on a bend or a mirrored segment
    // still runs straight across its own lanes.
    engine::Transform& self = transform();
    const float laneOffset = LaneOffset();
    const glm::vec3 world = self.position();
    const glm::vec3 right = self.right();
    if (const engine::Transform* parent = self.parent()) {
        m_LocalRight = parent->InverseTransformPoint(world + right) - parent->InverseTransformPoint(world);
    } else {
        m_LocalRight = right;
    }
    m_OriginalPosition = self.localPosition() + m_LocalRight * laneOffset;
    self.SetLocalPosition(m_OriginalPosition);

    const float cycleTime = engine::Random::Range(minTime, maxTime);
    // A cycle of no time (content forbids it) would move it infinitely fast: it stands instead.
    m_MaxSpeed = cycleTime > 0.0f ? laneOffset * k_LaneOffsetToFullWidth * 2.0f / cycleTime : 0.0f;

    // The walk loops once per patrol cycle.
    if (engine::Animator* graph = animator.Get(); graph && cycleTime > 0.0f)
        graph->SetFloat(SpeedRatioHash(), graph->currentStateLength() / cycleTime);

    m_isMoving = true;
}

void PatrollingObstacle::OnUpdate() {
    if (!m_isMoving) return;
    m_CurrentPos += m_MaxSpeed * engine::Time::deltaTime();
    const float d = PingPong(m_CurrentPos, LaneOffset() * k_LaneOffsetToFullWidth);
    transform().SetLocalPosition(m_OriginalPosition - m_LocalRight * d);
}

void PatrollingObstacle::ResetForReuse() {
    Obstacle::ResetForReuse();
    m_Segement.Reset();
    m_OriginalPosition = glm::vec3(0.0f);
    m_LocalRight = glm::vec3(1.0f, 0.0f, 0.0f);
    m_MaxSpeed = 0.0f;
    m_CurrentPos = 0.0f;
    m_Audio.Reset();
    m_isMoving = false;
}

void PatrollingObstacle::Impacted() {
    // It stays where it was hit.
    m_isMoving = false;
    Obstacle::Impacted();
    if (engine::Animator* graph = animator.Get()) graph->SetTrigger(DeadHash());
}

}  // namespace game
