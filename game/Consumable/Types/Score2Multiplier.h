#pragma once

#include "game/Consumable/Consumable.h"

namespace game {

// Doubles the score multiplier while it lasts.
class Score2Multiplier : public Consumable {
public:
    ConsumableType GetConsumableType() const override { return ConsumableType::SCORE_MULTIPLAYER; }
    std::string_view GetConsumableName() const override { return "x2"; }
    int GetPrice() const override { return 750; }
    int GetPremiumCost() const override { return 0; }
};

}  // namespace game
