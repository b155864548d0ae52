#include "game/Obstacles/Obstacle.h"

#include "engine/animation/SimpleAnimation.h"
#include "engine/audio/AudioSource.h"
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

Obstacle* Obstacle::PlaceCopy(TrackSegment& segment, const glm::vec3& pos, const glm::quat& rot, int lane) const {
    if (!sourceTemplate) return nullptr;
    engine::GameObject& copy = sourceTemplate->Instantiate(pos, rot);
    if (lane != 0) copy.transform().Translate(copy.transform().right() * (static_cast<float>(lane) * LaneOffsetOf(segment)));
    if (engine::GameObject* root = segment.objectRoot.Get()) copy.SetParent(root, true);
    return copy.GetComponent<Obstacle>();
}

float Obstacle::LaneOffsetOf(const TrackSegment& segment) {
    const TrackManager* manager = segment.manager.Get();
    return manager ? manager->laneOffset : 1.0f;
}

}  // namespace game
