#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "game/Characters/CharacterAccessories.h"

namespace game {

// The catalogue data of a runnable character, on the root of its template.
class Character : public engine::Component {
public:
    using AccessoryList = std::vector<engine::Handle<CharacterAccessories>>;

    std::string characterName;
    int32_t cost = 0;         // coins
    int32_t premiumCost = 0;  // premium currency
    // Accessory groups; the position in a list is the index the profile stores.
    AccessoryList headAccessories;
    AccessoryList neckAccessories;
    AccessoryList handAccessories;
    engine::Handle<engine::Animator> animator;
    std::string icon;  // sprite name
    std::shared_ptr<const engine::AudioClip> jumpSound;
    std::shared_ptr<const engine::AudioClip> hitSound;
    std::shared_ptr<const engine::AudioClip> deathSound;

    // Shows the accessories the profile says are worn; the argument is not used.
    void SetupAccesory(int temp);  // (sic)
    // Shows the worn accessory of each group and hides the others (-1: none in that group).
    void ShowAccessories(int head, int neck, int hand);
    // Makes the accessory at `accessoryIndex` active and every other one of the list inactive;
    // an index outside the list hides them all.
    static void SetupAccessoryHelper(int accessoryIndex, const AccessoryList& accessoryArray);

    // The character's animator, when it has one: play a state, set parameters.
    void PlayAnimation(std::string_view state) const;
    void SetAnimatorBool(std::string_view name, bool value) const;
    void SetAnimatorFloat(std::string_view name, float value) const;
    void SetAnimatorTrigger(std::string_view name) const;

    // The name of the accessory at `index` of a group, or "none" when nothing valid is worn.
    static std::string AccessoryNameAt(const AccessoryList& accessoryArray, int index);
};

}  // namespace game
