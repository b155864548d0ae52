#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/UI/Shop/ShopList.h"

namespace game {

class GameData;
class PlayerData;

// A column of things bought once and owned for good (characters, themes); an owned one shows
// "Owned". The catalogue and the profile's record of what is owned come from the kind of list.
class ShopOwnableList : public ShopList {
public:
    void Populate() final;
    // Pays, adds the thing to the owned ones, saves, reports it and rebuilds the list.
    void Buy(const std::string& key);

    static constexpr const char* k_ItemType = "non_consumable";

protected:
    // One thing on sale, as its row shows it.
    struct Offer {
        std::string name;  // also what the profile keeps once it is owned
        std::string icon;  // sprite name
        int cost = 0;
        int premiumCost = 0;
    };

    // The catalogue's keys in its order; nothing while it is absent.
    virtual std::vector<std::string> CatalogueKeys() const = 0;
    // The thing under that key, or nothing when the catalogue has none.
    virtual std::optional<Offer> FindOffer(const std::string& key) const = 0;
    virtual const std::vector<std::string>& OwnedNames(const GameData& data) const = 0;
    virtual void AddOwned(PlayerData& profile, const std::string& name) const = 0;

private:
    void RefreshButton(ShopItemListItem& row, const Offer& offer) const;
    bool Owned(const std::string& name) const;
};

}  // namespace game
