#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "game/Consumable/ConsumableType.h"

namespace game {

// A power-up: a temporary effect the runner gains from a pickup on the track or from the
// power-up carried into the run. Each kind is a component on a power-up template; the
// catalogue (ConsumableDatabase) finds a kind's template. This is the catalogue side: what
// the loadout, the shop and the track read of a kind. The effects during a run belong to the
// runner's code.
class Consumable : public engine::Component {
public:
    // What the kind is, what it is called and what it costs.
    virtual ConsumableType GetConsumableType() const = 0;
    virtual std::string_view GetConsumableName() const = 0;
    virtual int GetPrice() const = 0;        // in coins
    virtual int GetPremiumCost() const = 0;  // in premium currency

    // The effect's clock.
    bool active() const { return m_Active; }
    float timeActive() const { return m_SinceStart; }
    // Starts the clock again (the same kind picked up while it lasts).
    void ResetTime() { m_SinceStart = 0.0f; }

    // Configuration, authored on the template.
    float duration = 0.0f;      // seconds the effect lasts
    std::string icon;           // sprite shown on the run screen, the loadout and the shop
    bool canBeSpawned = true;   // the track may place this kind as a pickup

protected:
    bool m_Active = true;       // the effect still runs
    float m_SinceStart = 0.0f;  // seconds since the effect started
};

}  // namespace game
