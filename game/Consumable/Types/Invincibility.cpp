#include "game/Consumable/Types/Invincibility.h"

#include "game/Characters/CharacterInputController.h"

namespace game {

void Invincibility::Started(CharacterInputController& c) {
    Consumable::Started(c);
    if (CharacterCollider* collider = c.characterCollider.Get()) collider->SetInvincible(duration);
}

void Invincibility::Tick(CharacterInputController& c) {
    Consumable::Tick(c);
    if (CharacterCollider* collider = c.characterCollider.Get()) collider->SetInvincibleExplicit(true);
}

void Invincibility::Ended(CharacterInputController& c) {
    Consumable::Ended(c);
    // Lowering the flag also ends the blinking at the timer's next step.
    if (CharacterCollider* collider = c.characterCollider.Get()) collider->SetInvincibleExplicit(false);
}

}  // namespace game
