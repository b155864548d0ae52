#include "game/UI/Shop/ShopThemeList.h"

#include <algorithm>

#include "game/Themes/ThemeData.h"
#include "game/Themes/ThemeDatabase.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

namespace {

bool Owned(const std::string& name) {
    const PlayerData* profile = PlayerData::instance();
    if (!profile) return false;
    const auto& owned = profile->gameData.themes;
    return std::find(owned.begin(), owned.end(), name) != owned.end();
}

}  // namespace

void ShopThemeList::Populate() {
    ClearRows();
    const ThemeDatabase::Map* catalogue = ThemeDatabase::dictionnary();
    if (!catalogue) return;
    engine::Handle<ShopThemeList> self(this);
    for (const auto& [key, handle] : *catalogue) {
        const ThemeData* theme = handle.get();
        if (!theme) continue;
        ShopItemListItem* row = AddRow();
        if (!row) return;
        FillRow(*row, theme->themeIcon, theme->themeName, theme->cost, theme->premiumCost);
        const std::string name = key;
        if (engine::Button* buy = row->buyButton.Get())
            buy->onClick.AddListener([self, name] {
                if (ShopThemeList* list = self.Get()) list->Buy(name);
            });
        engine::Handle<ShopItemListItem> rowHandle(row);
        AddRefresher([self, rowHandle, name] {
            ShopThemeList* list = self.Get();
            ShopItemListItem* item = rowHandle.Get();
            const ThemeData* entry = ThemeDatabase::GetThemeData(name);
            if (list && item && entry) list->RefreshButton(*item, *entry);
        });
        RefreshButton(*row, *theme);
    }
}

void ShopThemeList::RefreshButton(ShopItemListItem& row, const ThemeData& theme) {
    ShowAffordability(row, theme.cost, theme.premiumCost);
    if (Owned(theme.themeName)) ShowOwned(row);
}

void ShopThemeList::Buy(const std::string& themeName) {
    PlayerData* profile = PlayerData::instance();
    const ThemeData* theme = ThemeDatabase::GetThemeData(themeName);
    if (!profile || !theme) return;
    GameData& data = profile->gameData;
    // The buttons guard this; a profile loaded since they were refreshed is checked again, so
    // a theme is never paid for twice nor below zero.
    if (Owned(theme->themeName) || theme->cost > data.coins || theme->premiumCost > data.premium)
        return;
    data.coins -= theme->cost;
    data.premium -= theme->premiumCost;
    profile->AddTheme(theme->themeName);
    profile->Save();
    ReportPurchase(theme->themeName, k_ItemType, theme->cost, theme->premiumCost);
    Populate();
}

}  // namespace game
