#pragma once

#include <string>

#include "game/UI/Shop/ShopList.h"

namespace game {

class Character;

// The shop's characters: bought once and owned for good; an owned one shows "Owned".
class ShopCharacterList : public ShopList {
public:
    void Populate() override;
    void RefreshButton(ShopItemListItem& row, const Character& character);
    // Pays, adds the character to the owned ones, saves, reports it and rebuilds the list.
    void Buy(const std::string& characterName);

    static constexpr const char* k_ItemType = "non_consumable";
};

}  // namespace game
