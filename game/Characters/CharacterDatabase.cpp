/*
 * Swaps in a whole new name-keyed map on filling and answers lookups from it.
 */
#include "game/Characters/CharacterDatabase.h"

namespace game {

Character* CharacterDatabase::GetCharacter(std::string_view type) {
    const auto* character = m_CharactersDict.Find(type);
    return character ? character->Get() : nullptr;
}

void CharacterDatabase::Fill(const std::vector<Character*>& characters) {
    Map map;
    // Null entries are skipped, and of two characters sharing a name the later one stays.
    for (Character* character : characters)
        if (character) map[character->characterName] = character;
    m_CharactersDict.Fill(std::move(map));
}

}  // namespace game
