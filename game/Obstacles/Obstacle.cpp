#include "game/Obstacles/Obstacle.h"

#include "engine/animation/Animator.h"
#include "engine/animation/SimpleAnimation.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "game/Obstacles/ObstaclePose.h"
#include "game/Tracks/TrackManager.h"
#include "game/Tracks/TrackSegment.h"

namespace game {

void Obstacle::Impacted() {
    // A prop that falls over or breaks plays its clip; the graph-driven kinds use their animator.
    if (engine::SimpleAnimation* animation = gameObject().GetComponentInChildren<engine::SimpleAnimation>())
        animation->Play();

    engine::AudioSource* audio = GetComponent<engine::AudioSource>();
    if (!audio || !impactedSound) return;
    audio->Stop();
    audio->loop = false;
    audio->SetClip(impactedSound);
    audio->Play();
}

namespace {

// Every part of the copy takes part again: the hit switched its collider off.
void EnableColliders(engine::GameObject& object) {
    for (const auto& component : object.components())
        if (auto* collider = dynamic_cast<engine::Collider*>(component.get())) collider->SetEnabled(true);
    for (const auto& child : object.children()) EnableColliders(*child);
}

void RewindClips(engine::GameObject& object) {
    if (auto* clip = object.GetComponent<engine::SimpleAnimation>()) clip->Rewind();
    for (const auto& child : object.children()) RewindClips(*child);
}

}  // namespace

void Obstacle::ResetForReuse() {
    engine::GameObject& self = gameObject();
    EnableColliders(self);
    RewindClips(self);
    if (engine::AudioSource* audio = GetComponent<engine::AudioSource>()) {
        audio->Stop();
        audio->loop = false;
        audio->SetClip(nullptr);
    }
    if (engine::Animator* graph = GetComponent<engine::Animator>()) graph->Rebind();
    if (ObstaclePose* pose = GetComponent<ObstaclePose>()) pose->Stand();
}

Obstacle* Obstacle::PlaceCopy(TrackSegment& segment, const glm::vec3& pos, const glm::quat& rot, int lane) const {
    if (!sourceTemplate) return nullptr;
    // A laid segment's manager keeps the run's copies; a segment on its own gets a new one.
    TrackManager* manager = segment.manager.Get();
    engine::GameObject& copy = manager ? manager->pools().Get(*sourceTemplate, pos, rot) : sourceTemplate->Instantiate(pos, rot);
    if (lane != 0) copy.transform().Translate(copy.transform().right() * (static_cast<float>(lane) * LaneOffsetOf(segment)));
    if (engine::GameObject* root = segment.objectRoot.Get()) copy.SetParent(root, true);
    Obstacle* placed = copy.GetComponent<Obstacle>();
    if (placed) placed->m_Placement = ++s_LastPlacement;
    return placed;
}

float Obstacle::LaneOffsetOf(const TrackSegment& segment) {
    const TrackManager* manager = segment.manager.Get();
    return manager ? manager->laneOffset : 1.0f;
}

}  // namespace game
