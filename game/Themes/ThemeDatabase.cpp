/*
 * Looks themes up by name in the class-wide catalogue, and fills it from a map built aside,
 * leaving out null entries, before marking it loaded.
 */
#include "game/Themes/ThemeDatabase.h"

namespace game {

const ThemeData* ThemeDatabase::GetThemeData(std::string_view type) {
    const auto* theme = themeDataList.Find(type);
    return theme ? theme->get() : nullptr;
}

void ThemeDatabase::Fill(const std::vector<std::shared_ptr<const ThemeData>>& themes) {
    Map map;
    for (const auto& theme : themes)
        if (theme) map[theme->themeName] = theme;
    themeDataList.Fill(std::move(map));
    themeDataList.MarkLoaded();
}

}  // namespace game
