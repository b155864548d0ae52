/*
 * Connects the theme catalogue and the profile's themes to the sale code of ShopOwnableList.
 * Themes are looked up by key, while a purchase is stored under themeName, the string that
 * OwnedNames is later searched for.
 */
#include "game/UI/Shop/ShopThemeList.h"

#include "game/PlayerData/PlayerData.h"
#include "game/Themes/ThemeData.h"
#include "game/Themes/ThemeDatabase.h"

namespace game {

std::vector<std::string> ShopThemeList::CatalogueKeys() const {
    std::vector<std::string> keys;
    if (const ThemeDatabase::Map* catalogue = ThemeDatabase::dictionnary())
        for (const auto& [key, handle] : *catalogue) keys.push_back(key);
    return keys;
}

std::optional<ShopOwnableList::Offer> ShopThemeList::FindOffer(const std::string& key) const {
    const ThemeData* theme = ThemeDatabase::GetThemeData(key);
    // A key without a theme yields no offer: Populate skips it and Buy returns before paying.
    if (!theme) return std::nullopt;
    return Offer{theme->themeName, theme->themeIcon, theme->cost, theme->premiumCost};
}

const std::vector<std::string>& ShopThemeList::OwnedNames(const GameData& data) const { return data.themes; }

void ShopThemeList::AddOwned(PlayerData& profile, const std::string& name) const { profile.AddTheme(name); }

}  // namespace game
