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
};

}  // namespace game
