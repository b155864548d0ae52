#include "game/Characters/CharacterDatabase.h"

namespace game {

Character* CharacterDatabase::GetCharacter(std::string_view type) {
    if (!m_CharactersDict) return nullptr;
    auto found = m_CharactersDict->find(type);
    return found == m_CharactersDict->end() ? nullptr : found->second.Get();
}

void CharacterDatabase::Fill(const std::vector<Character*>& characters) {
    auto map = std::make_unique<Map>();
    for (Character* character : characters)
        if (character) (*map)[character->characterName] = character;
    m_CharactersDict = std::move(map);
}

void CharacterDatabase::Clear() {
    m_CharactersDict.reset();
    m_Loaded = false;
}

}  // namespace game
