#include "game/Consumable/Consumable.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"

namespace game {

namespace {

// An effect copy the power-up is done with goes back to the run's pools (or away without a run).
void ReleaseEffect(TrackManager* track, engine::GameObject& effect) {
    if (track)
        track->Release(effect);
    else
        effect.scene().world().Destroy(effect);
}

}  // namespace

bool Consumable::CanBeUsed(CharacterInputController& /*c*/) { return true; }

void Consumable::ResetForReuse() {
    m_Active = true;
    m_SinceStart = 0.0f;
    m_ParticleSpawned.Reset();
}

void Consumable::Started(CharacterInputController& c) {
    m_SinceStart = 0.0f;

    if (activatedSound) {
        if (engine::AudioSource* source = c.powerupSource.Get()) {
            source->SetClip(activatedSound);
            source->Play();
        }
    }

    if (activatedParticle) {
        TrackManager* track = c.trackManager.Get();
        engine::GameObject& copy = track ? track->pools().GetAsMade(*activatedParticle) : activatedParticle->Instantiate();
        // Where the template puts its effect is where it sits on the runner.
        const glm::vec3 offset = copy.transform().position();
        CharacterCollider* collider = c.characterCollider.Get();
        copy.SetParent(collider ? &collider->gameObject() : &c.gameObject(), false);
        copy.transform().SetLocalPosition(offset);
        m_ParticleSpawned = copy.GetComponent<engine::ParticleSystem>();
        engine::ParticleSystem* particle = m_ParticleSpawned.Get();
        if (!particle) {
            ReleaseEffect(track, copy);  // nothing to show
        } else if (!particle->loop) {
            // Owned by the effect itself, and kept while the runner is hidden between runs, so
            // the copy goes after its one cycle whatever happens to the power-up meanwhile.
            world().routines().Start(particle, TimedRelease(&copy, particle->duration), {}, false);
        }
    }
}

void Consumable::Tick(CharacterInputController& /*c*/) {
    m_SinceStart += engine::Time::deltaTime();
    if (duration <= m_SinceStart) m_Active = false;
}

void Consumable::Ended(CharacterInputController& c) {
    if (engine::ParticleSystem* particle = m_ParticleSpawned.Get(); particle && particle->loop) {
        ReleaseEffect(c.trackManager.Get(), particle->gameObject());
        m_ParticleSpawned.Reset();  // the copy may show another power-up's effect from now on
    }

    engine::AudioSource* source = c.powerupSource.Get();
    if (!source) return;
    if (activatedSound && source->clip() == activatedSound) source->Stop();

    // Another power-up still in effect is heard again; the last one in the list wins.
    for (const auto& handle : c.consumables()) {
        const Consumable* other = handle.Get();
        if (!other || !other->active() || !other->activatedSound) continue;
        source->SetClip(other->activatedSound);
        source->Play();
    }
}

engine::Routine Consumable::TimedRelease(engine::Handle<engine::GameObject> obj, float time) {
    co_await engine::WaitSeconds{time};
    if (engine::GameObject* object = obj.Get()) ReleaseEffect(TrackManager::instance(), *object);
}

}  // namespace game
