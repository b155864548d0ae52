/*
 * Switches a character's worn accessories on and off and forwards animation requests to its
 * animator. Indices stored in the profile go through ShowAccessories to one helper call per group,
 * which changes only the active state of the accessory objects. The animator calls share one
 * pattern: resolve the handle, and do nothing if it is empty.
 */
#include "game/Characters/Character.h"

#include "engine/core/GameObject.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

void Character::SetupAccesory(int /*temp*/) {
    PlayerData* profile = PlayerData::instance();
    if (!profile) return;  // no profile yet: the accessories stay as they are
    const GameData& data = profile->gameData;
    ShowAccessories(data.usedHeadAccessory, data.usedNeckAccessory, data.usedHandAccessory);
}

void Character::ShowAccessories(int head, int neck, int hand) {
    SetupAccessoryHelper(head, headAccessories);
    SetupAccessoryHelper(neck, neckAccessories);
    SetupAccessoryHelper(hand, handAccessories);
}

void Character::SetupAccessoryHelper(int accessoryIndex, const AccessoryList& accessoryArray) {
    // Empty slots are skipped but still count as positions, so stored indices keep their meaning.
    // With three accessories, index 1 gives off, on, off.
    for (size_t i = 0; i < accessoryArray.size(); ++i)
        if (CharacterAccessories* accessory = accessoryArray[i].Get())
            accessory->gameObject().SetActive(static_cast<int>(i) == accessoryIndex);
}

void Character::PlayAnimation(std::string_view state) const {
    if (engine::Animator* graph = animator.Get()) graph->Play(state);
}

void Character::SetAnimatorBool(std::string_view name, bool value) const {
    if (engine::Animator* graph = animator.Get()) graph->SetBool(name, value);
}

void Character::SetAnimatorFloat(std::string_view name, float value) const {
    if (engine::Animator* graph = animator.Get()) graph->SetFloat(name, value);
}

void Character::SetAnimatorTrigger(std::string_view name) const {
    if (engine::Animator* graph = animator.Get()) graph->SetTrigger(name);
}

std::string Character::AccessoryNameAt(const AccessoryList& accessoryArray, int index) {
    // The range check comes before the cast to size_t, because -1 would otherwise become a huge
    // index.
    if (index < 0 || index >= static_cast<int>(accessoryArray.size())) return "none";
    CharacterAccessories* accessory = accessoryArray[static_cast<size_t>(index)].Get();
    return accessory ? accessory->accessoryName : "none";
}

}  // namespace game
