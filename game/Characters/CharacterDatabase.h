#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "game/Characters/Character.h"

namespace game {

// The catalogue of characters by name, for the loadout and the shop. Absent until filled.
class CharacterDatabase {
public:
    using Map = std::map<std::string, engine::Handle<Character>, std::less<>>;

    // The catalogue, or null while it is absent.
    static const Map* dictionary() { return m_CharactersDict.get(); }
    static bool loaded() { return m_Loaded; }
    // Null when the catalogue is absent or has no character of that name.
    static Character* GetCharacter(std::string_view type);
    // Reports the catalogue loaded; the profile's creation calls it once.
    static void Jugaar() { m_Loaded = true; }

    // Fills the catalogue with the characters of the content (their template prototypes).
    static void Fill(const std::vector<Character*>& characters);
    // Back to absent and not loaded (tests).
    static void Clear();

private:
    static inline std::unique_ptr<Map> m_CharactersDict;
    static inline bool m_Loaded = false;
};

}  // namespace game
