#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/UI/Shop/ShopOwnableList.h"

namespace game {

// The shop's themes: bought once and owned for good; an owned one shows "Owned".
class ShopThemeList : public ShopOwnableList {
protected:
    std::vector<std::string> CatalogueKeys() const override;
    std::optional<Offer> FindOffer(const std::string& key) const override;
    const std::vector<std::string>& OwnedNames(const GameData& data) const override;
    void AddOwned(PlayerData& profile, const std::string& name) const override;
};

}  // namespace game
