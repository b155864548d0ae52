#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Catalogue.h"
#include "game/Themes/ThemeData.h"

namespace game {

// The catalogue of themes by name, for the loadout, the shop and the run. Absent until filled.
class ThemeDatabase {
public:
    using Catalogue = engine::Catalogue<std::string, std::shared_ptr<const ThemeData>>;
    using Map = Catalogue::Map;

    // The catalogue, or null while it is absent.
    static const Map* dictionnary() { return themeDataList.all(); }  // (sic)
    static bool loaded() { return themeDataList.loaded(); }
    // Null when the catalogue is absent or has no theme of that name.
    static const ThemeData* GetThemeData(std::string_view type);

    // Fills the catalogue from loaded content and reports it loaded; a later theme of the
    // same name replaces an earlier one.
    static void Fill(const std::vector<std::shared_ptr<const ThemeData>>& themes);
    // Back to absent (tests, and a world that goes away with the templates the themes name).
    static void Clear() { themeDataList.Clear(); }

private:
    static inline Catalogue themeDataList;  // (sic) class-wide, though it carries no prefix
};

}  // namespace game
