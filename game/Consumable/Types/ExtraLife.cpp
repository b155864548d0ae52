#include "game/Consumable/Types/ExtraLife.h"

#include "engine/base/Saturating.h"
#include "game/Characters/CharacterInputController.h"

namespace game {

bool ExtraLife::CanBeUsed(CharacterInputController& c) { return c.currentLife() != c.maxLife; }

void ExtraLife::Started(CharacterInputController& c) {
    Consumable::Started(c);
    // The coins go to the run's counter only; the profile is not paid for them.
    if (c.currentLife() < k_MaxLives)
        c.SetCurrentLife(c.currentLife() + 1);
    else
        c.SetCoins(engine::SaturatingAdd(c.coins(), k_CoinValue));
}

}  // namespace game
