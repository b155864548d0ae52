#pragma once

#include "game/Consumable/Consumable.h"

namespace game {

// One more life, or a few run coins when the lives are full.
class ExtraLife : public Consumable {
public:
    ConsumableType GetConsumableType() const override { return ConsumableType::EXTRALIFE; }
    std::string_view GetConsumableName() const override { return "Life"; }
    int GetPrice() const override { return 2000; }
    int GetPremiumCost() const override { return 5; }

    // The carried one is kept while the runner has all its lives.
    bool CanBeUsed(CharacterInputController& c) override;
    void Started(CharacterInputController& c) override;

    static constexpr int k_MaxLives = 3;
    static constexpr int k_CoinValue = 10;  // run coins given instead of a life at full lives
};

}  // namespace game
