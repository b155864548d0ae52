#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/effects/ParticleSystem.h"
#include "game/Consumable/ConsumableType.h"

namespace game {

class CharacterInputController;

// A power-up: a temporary effect the runner gains from a pickup on the track or from the
// power-up carried into the run. Each kind is a component on a power-up template; the
// catalogue (ConsumableDatabase) finds a kind's template. The copy that takes effect sits,
// inactive, under the runner's root: the runner starts it, the run ticks it every frame and
// ends it once it reports itself inactive, and then destroys it.
class Consumable : public engine::Component {
public:
    // What the kind is, what it is called and what it costs.
    virtual ConsumableType GetConsumableType() const = 0;
    virtual std::string_view GetConsumableName() const = 0;
    virtual int GetPrice() const = 0;        // in coins
    virtual int GetPremiumCost() const = 0;  // in premium currency

    // The effect, on the copy in the runner's list of active power-ups.
    // Whether the carried power-up may be used now.
    virtual bool CanBeUsed(CharacterInputController& c);
    // Once, when the effect starts: its sound on the runner's power-up source, its particle
    // effect on the runner.
    virtual void Started(CharacterInputController& c);
    // Every frame while it lasts: ages the effect; past `duration` it is no longer active.
    virtual void Tick(CharacterInputController& c);
    // Once, at its end: the looping particle effect goes, its sound stops and the sound of
    // another power-up still in effect is heard again.
    virtual void Ended(CharacterInputController& c);

    // The effect's clock.
    bool active() const { return m_Active; }
    float timeActive() const { return m_SinceStart; }
    // Starts the clock again (the same kind picked up while it lasts).
    void ResetTime() { m_SinceStart = 0.0f; }
    // A copy going back to its pool: the effect as a new copy has it, not started.
    virtual void ResetForReuse();

    // Destroys `obj` after `time` seconds of game time.
    static engine::Routine TimedRelease(engine::Handle<engine::GameObject> obj, float time);

    // The particle effect shown on the runner since the start, while it lives.
    engine::ParticleSystem* particleSpawned() const { return m_ParticleSpawned.Get(); }

    // Configuration, authored on the template.
    float duration = 0.0f;      // seconds the effect lasts
    std::string icon;           // sprite shown on the run screen, the loadout and the shop
    std::shared_ptr<const engine::AudioClip> activatedSound;  // on the runner's power-up source while it lasts
    engine::Template* activatedParticle = nullptr;  // effect shown on the runner; its own position is the offset
    bool canBeSpawned = true;   // the track may place this kind as a pickup

protected:
    bool m_Active = true;       // the effect still runs
    float m_SinceStart = 0.0f;  // seconds since the effect started
    engine::Handle<engine::ParticleSystem> m_ParticleSpawned;
};

}  // namespace game
