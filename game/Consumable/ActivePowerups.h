#pragma once

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "game/Consumable/Consumable.h"
#include "game/Consumable/PowerupIcon.h"
#include "game/World/Pooler.h"

namespace game {

class CharacterInputController;

// The run screen's share of the power-ups: once a frame it ticks every power-up in effect, in
// the order they started, ends and destroys those that ran out, and keeps one icon for each
// one still in effect under the screen's power-up zone. The run's screen owns one and calls
// Tick every frame of a running run and Clear when it leaves the run.
class ActivePowerups {
public:
    ActivePowerups();

    // One frame of the runner's power-ups.
    void Tick(CharacterInputController& runner);
    // Removes every icon and silences the power-up sound (the power-ups themselves are the
    // runner's to end).
    void Clear(CharacterInputController* runner);

    const std::vector<engine::Handle<PowerupIcon>>& icons() const { return m_PowerupIcons; }

    // Configuration.
    engine::Template* PowerupIconPrefab = nullptr;  // one icon; its root carries a PowerupIcon
    engine::Handle<engine::GameObject> powerupZone;  // parent of the icons

private:
    PowerupIcon* IconOf(const Consumable& consumable) const;
    void AddIcon(Consumable& consumable);
    void DropIcon(PowerupIcon* icon);
    void ReleaseIcon(PowerupIcon& icon);
    void WarmIcons();

    std::vector<engine::Handle<PowerupIcon>> m_PowerupIcons;
    // Icons that went, for the next power-up (made with the first icon).
    std::unique_ptr<Pooler> m_IconPool;
    // Reused every frame, so that a frame allocates nothing.
    std::vector<engine::Handle<Consumable>> m_Finished;
    std::vector<engine::Handle<PowerupIcon>> m_FinishedIcons;
};

}  // namespace game
