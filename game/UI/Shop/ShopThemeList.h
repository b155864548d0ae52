#pragma once

#include <string>

#include "game/UI/Shop/ShopList.h"

namespace game {

struct ThemeData;

// The shop's themes: bought once and owned for good; an owned one shows "Owned".
class ShopThemeList : public ShopList {
public:
    void Populate() override;
    void RefreshButton(ShopItemListItem& row, const ThemeData& theme);
    // Pays, adds the theme to the owned ones, saves, reports it and rebuilds the list.
    void Buy(const std::string& themeName);

    static constexpr const char* k_ItemType = "non_consumable";
};

}  // namespace game
