/*
 * Sells power-ups that can be bought again and again. Populate gives a row to the listed kinds
 * that have a catalogue entry, and the row's callbacks capture only the kind, so a click or
 * refresh looks the power-up up afresh. Buy charges the profile, adds one, saves and reports, then
 * refreshes the existing rows instead of rebuilding them.
 */
#include "game/UI/Shop/ShopItemList.h"

#include <string>

#include "engine/core/Template.h"
#include "game/Consumable/Consumable.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

const Consumable* ShopItemList::Lookup(ConsumableType type) {
    engine::Template* powerupTemplate = ConsumableDatabase::GetConsumbale(type);
    return powerupTemplate ? powerupTemplate->PrototypeComponent<Consumable>() : nullptr;
}

void ShopItemList::Populate() {
    ClearRows();
    for (ConsumableType type : s_ConsumablesTypes) {
        const Consumable* powerup = Lookup(type);
        if (!powerup) continue;
        ShopItemListItem* row = AddRow();
        // A missing template or root does not depend on the kind, so the build ends here instead
        // of trying the next one.
        if (!row) return;
        FillRow(*row, powerup->icon, std::string(powerup->GetConsumableName()), powerup->GetPrice(),
                powerup->GetPremiumCost());
        if (engine::Text* count = row->countText.Get()) ShowInRow(*row, count->gameObject());

        BindRow<ShopItemList>(
            *row, [type](ShopItemList& list) { list.Buy(type); },
            [type](ShopItemList& list, ShopItemListItem& item) {
                if (const Consumable* entry = Lookup(type)) list.RefreshButton(item, *entry);
            });
        // The refresher bound above runs only on Refresh, so the first count and price colours are
        // set here.
        RefreshButton(*row, *powerup);
    }
}

void ShopItemList::RefreshButton(ShopItemListItem& row, const Consumable& powerup) {
    const PlayerData* profile = PlayerData::instance();
    int owned = 0;
    // A kind absent from the profile's map shows 0, as does a missing profile.
    if (profile)
        if (auto it = profile->gameData.consumables.find(powerup.GetConsumableType());
            it != profile->gameData.consumables.end())
            owned = it->second;
    if (engine::Text* count = row.countText.Get()) count->text = std::to_string(owned);
    ShowAffordability(row, powerup.GetPrice(), powerup.GetPremiumCost());
}

void ShopItemList::Buy(ConsumableType type) {
    PlayerData* profile = PlayerData::instance();
    const Consumable* powerup = Lookup(type);
    if (!profile || !powerup) return;
    GameData& data = profile->gameData;
    const int price = powerup->GetPrice();
    const int premiumCost = powerup->GetPremiumCost();
    // The button is the usual guard, but a profile loaded from the cloud since the rows were
    // refreshed may hold less: never pay below zero.
    if (price > data.coins || premiumCost > data.premium) return;
    // Both balances were checked before either changes, so a price in two currencies is never half
    // paid: 500 coins and 3 premium less 200 and 1 leave 300 and 2.
    data.coins -= price;
    data.premium -= premiumCost;
    profile->Add(type);
    profile->Save();
    ReportPurchase(std::string(powerup->GetConsumableName()), k_ItemType, price, premiumCost);
    Refresh();
}

}  // namespace game
