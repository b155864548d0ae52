/*
 * Feeds the character catalogue and the profile's characters to the row and sale code of
 * ShopOwnableList. The catalogue is read by key, but ownership is recorded and searched by
 * characterName.
 */
#include "game/UI/Shop/ShopCharacterList.h"

#include "game/Characters/Character.h"
#include "game/Characters/CharacterDatabase.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

std::vector<std::string> ShopCharacterList::CatalogueKeys() const {
    std::vector<std::string> keys;
    // While the database has no dictionary the result is empty, so the list gets no rows.
    if (const CharacterDatabase::Map* catalogue = CharacterDatabase::dictionary())
        for (const auto& [key, handle] : *catalogue) keys.push_back(key);
    return keys;
}

std::optional<ShopOwnableList::Offer> ShopCharacterList::FindOffer(const std::string& key) const {
    const Character* character = CharacterDatabase::GetCharacter(key);
    if (!character) return std::nullopt;
    return Offer{character->characterName, character->icon, character->cost, character->premiumCost};
}

const std::vector<std::string>& ShopCharacterList::OwnedNames(const GameData& data) const { return data.characters; }

void ShopCharacterList::AddOwned(PlayerData& profile, const std::string& name) const { profile.AddCharacter(name); }

}  // namespace game
