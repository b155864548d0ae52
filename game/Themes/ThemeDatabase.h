#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Themes/ThemeData.h"

namespace game {

// The catalogue of themes by name, for the loadout and the shop. Absent until filled.
class ThemeDatabase {
public:
    using Map = std::map<std::string, std::shared_ptr<const ThemeData>, std::less<>>;

    // The catalogue, or null while it is absent.
    static const Map* dictionnary() { return s_ThemeDataList.get(); }
    static bool loaded() { return m_Loaded; }
    // Null when the catalogue is absent or has no theme of that name.
    static const ThemeData* GetThemeData(std::string_view type);

    // Fills the catalogue from loaded content and reports it loaded.
    static void Fill(const std::vector<std::shared_ptr<const ThemeData>>& themes);
    // Back to absent (tests, and a world that goes away with the templates the themes name).
    static void Clear();

private:
    static inline std::unique_ptr<Map> s_ThemeDataList;  // themeDataList
    static inline bool m_Loaded = false;
};

}  // namespace game
