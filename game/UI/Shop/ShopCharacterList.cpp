#include "game/UI/Shop/ShopCharacterList.h"

#include <algorithm>

#include "game/Characters/Character.h"
#include "game/Characters/CharacterDatabase.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

namespace {

bool Owned(const std::string& name) {
    const PlayerData* profile = PlayerData::instance();
    if (!profile) return false;
    const auto& owned = profile->gameData.characters;
    return std::find(owned.begin(), owned.end(), name) != owned.end();
}

}  // namespace

void ShopCharacterList::Populate() {
    ClearRows();
    const CharacterDatabase::Map* catalogue = CharacterDatabase::dictionary();
    if (!catalogue) return;
    engine::Handle<ShopCharacterList> self(this);
    for (const auto& [key, handle] : *catalogue) {
        const Character* character = handle.Get();
        if (!character) continue;
        ShopItemListItem* row = AddRow();
        if (!row) return;
        FillRow(*row, character->icon, character->characterName, character->cost, character->premiumCost);
        const std::string name = key;
        if (engine::Button* buy = row->buyButton.Get())
            buy->onClick.AddListener([self, name] {
                if (ShopCharacterList* list = self.Get()) list->Buy(name);
            });
        engine::Handle<ShopItemListItem> rowHandle(row);
        AddRefresher([self, rowHandle, name] {
            ShopCharacterList* list = self.Get();
            ShopItemListItem* item = rowHandle.Get();
            const Character* entry = CharacterDatabase::GetCharacter(name);
            if (list && item && entry) list->RefreshButton(*item, *entry);
        });
        RefreshButton(*row, *character);
    }
}

void ShopCharacterList::RefreshButton(ShopItemListItem& row, const Character& character) {
    ShowAffordability(row, character.cost, character.premiumCost);
    if (Owned(character.characterName)) ShowOwned(row);
}

void ShopCharacterList::Buy(const std::string& characterName) {
    PlayerData* profile = PlayerData::instance();
    const Character* character = CharacterDatabase::GetCharacter(characterName);
    if (!profile || !character) return;
    GameData& data = profile->gameData;
    // The buttons guard this; a profile loaded since they were refreshed is checked again, so
    // a character is never paid for twice nor below zero.
    if (Owned(character->characterName) || character->cost > data.coins || character->premiumCost > data.premium)
        return;
    data.coins -= character->cost;
    data.premium -= character->premiumCost;
    profile->AddCharacter(character->characterName);
    profile->Save();
    ReportPurchase(character->characterName, k_ItemType, character->cost, character->premiumCost);
    Populate();
}

}  // namespace game
