#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Catalogue.h"
#include "engine/core/Object.h"
#include "game/Characters/Character.h"

namespace game {

// The catalogue of characters by name, for the loadout and the shop. Absent until filled.
class CharacterDatabase {
public:
    using Catalogue = engine::Catalogue<std::string, engine::Handle<Character>>;
    using Map = Catalogue::Map;

    // The catalogue, or null while it is absent.
    static const Map* dictionary() { return m_CharactersDict.all(); }
    static bool loaded() { return m_CharactersDict.loaded(); }
    // Null when the catalogue is absent or has no character of that name.
    static Character* GetCharacter(std::string_view type);
    // Reports the catalogue loaded; the profile's creation calls it once.
    static void Jugaar() { m_CharactersDict.MarkLoaded(); }  // (sic)

    // Fills the catalogue with the characters of the content (their template prototypes);
    // whether it is loaded is left to Jugaar.
    static void Fill(const std::vector<Character*>& characters);
    // Back to absent and not loaded (tests).
    static void Clear() { m_CharactersDict.Clear(); }

private:
    static inline Catalogue m_CharactersDict;  // (sic) class-wide, though its prefix says otherwise
};

}  // namespace game
