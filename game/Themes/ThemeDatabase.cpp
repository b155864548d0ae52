#include "game/Themes/ThemeDatabase.h"

namespace game {

const ThemeData* ThemeDatabase::GetThemeData(std::string_view type) {
    const auto* theme = s_ThemeDataList.Find(type);
    return theme ? theme->get() : nullptr;
}

void ThemeDatabase::Fill(const std::vector<std::shared_ptr<const ThemeData>>& themes) {
    Map map;
    for (const auto& theme : themes)
        if (theme) map[theme->themeName] = theme;
    s_ThemeDataList.Fill(std::move(map));
    s_ThemeDataList.MarkLoaded();
}

}  // namespace game
