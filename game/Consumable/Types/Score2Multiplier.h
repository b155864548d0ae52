#pragma once

#include <cstdint>

#include "game/Consumable/Consumable.h"

namespace game {

// Doubles the score multiplier while it lasts.
class Score2Multiplier : public Consumable {
public:
    ConsumableType GetConsumableType() const override { return ConsumableType::SCORE_MULTIPLAYER; }
    std::string_view GetConsumableName() const override { return "x2"; }
    int GetPrice() const override { return 750; }
    int GetPremiumCost() const override { return 0; }

    // Joins the track's multiplier chain at the start and leaves it at the end.
    void Started(CharacterInputController& c) override;
    void Ended(CharacterInputController& c) override;

    static int32_t MultiplyModify(int32_t multi) { return multi * 2; }
};

}  // namespace game
