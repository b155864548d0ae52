#pragma once

#include "game/Consumable/Consumable.h"

namespace game {

// Obstacles do no harm while it lasts.
class Invincibility : public Consumable {
public:
    ConsumableType GetConsumableType() const override { return ConsumableType::INVINCIBILITY; }
    std::string_view GetConsumableName() const override { return "Invincible"; }
    int GetPrice() const override { return 1500; }
    int GetPremiumCost() const override { return 5; }

    // Blinks for the whole duration; raises the runner's invincibility again every frame, so a
    // shorter timer that ends meanwhile (the one after a hit) lowers it for one frame at most.
    void Started(CharacterInputController& c) override;
    void Tick(CharacterInputController& c) override;
    void Ended(CharacterInputController& c) override;
};

}  // namespace game
