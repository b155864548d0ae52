#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace game {

// One accessory a character can wear, on its own child object of the character.
class CharacterAccessories : public engine::Component {
public:
    std::string accessoryName;
    int32_t cost = 0;         // coins
    int32_t premiumCost = 0;  // premium currency
    std::string accessoryIcon;  // sprite name
};

}  // namespace game
