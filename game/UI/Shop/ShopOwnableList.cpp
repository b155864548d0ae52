/*
 * Runs the sale of things that are owned once, with the catalogue and the ownership record
 * supplied by virtual hooks. Populate turns keys into rows, and Buy looks the offer up again by
 * key, checks it against the current profile, then pays, records, saves and reports.
 */
#include "game/UI/Shop/ShopOwnableList.h"

#include <algorithm>

#include "game/PlayerData/PlayerData.h"

namespace game {

bool ShopOwnableList::Owned(const std::string& name) const {
    const PlayerData* profile = PlayerData::instance();
    if (!profile) return false;
    const auto& owned = OwnedNames(profile->gameData);
    // The match is on the exact offer name, so AddOwned and OwnedNames must deal in that same
    // string, not the catalogue key.
    return std::find(owned.begin(), owned.end(), name) != owned.end();
}

void ShopOwnableList::Populate() {
    ClearRows();
    for (const std::string& key : CatalogueKeys()) {
        const std::optional<Offer> offer = FindOffer(key);
        if (!offer) continue;
        ShopItemListItem* row = AddRow();
        if (!row) return;
        FillRow(*row, offer->icon, offer->name, offer->cost, offer->premiumCost);
        BindRow<ShopOwnableList>(
            *row, [key](ShopOwnableList& list) { list.Buy(key); },
            [key](ShopOwnableList& list, ShopItemListItem& item) {
                if (const std::optional<Offer> entry = list.FindOffer(key)) list.RefreshButton(item, *entry);
            });
        RefreshButton(*row, *offer);
    }
}

void ShopOwnableList::RefreshButton(ShopItemListItem& row, const Offer& offer) const {
    ShowAffordability(row, offer.cost, offer.premiumCost);
    // Applied last, so an owned thing is off and labelled whatever the balance, while its price
    // colours still follow what the player holds.
    if (Owned(offer.name)) ShowOwned(row);
}

void ShopOwnableList::Buy(const std::string& key) {
    PlayerData* profile = PlayerData::instance();
    const std::optional<Offer> offer = FindOffer(key);
    if (!profile || !offer) return;
    GameData& data = profile->gameData;
    // The buttons guard this; a profile loaded since they were refreshed is checked again, so
    // nothing is paid for twice nor below zero.
    if (Owned(offer->name) || offer->cost > data.coins || offer->premiumCost > data.premium) return;
    data.coins -= offer->cost;
    data.premium -= offer->premiumCost;
    AddOwned(*profile, offer->name);
    profile->Save();
    ReportPurchase(offer->name, k_ItemType, offer->cost, offer->premiumCost);
    // Kept last because it destroys the current rows, including the one whose button callback
    // holds the key passed in.
    Populate();
}

}  // namespace game
