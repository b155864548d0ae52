#include "game/Themes/ThemeDatabase.h"

namespace game {

const ThemeData* ThemeDatabase::GetThemeData(std::string_view type) {
    if (!s_ThemeDataList) return nullptr;
    auto found = s_ThemeDataList->find(type);
    return found == s_ThemeDataList->end() ? nullptr : found->second.get();
}

void ThemeDatabase::Fill(const std::vector<std::shared_ptr<const ThemeData>>& themes) {
    auto map = std::make_unique<Map>();
    for (const auto& theme : themes)
        if (theme) (*map)[theme->themeName] = theme;
    s_ThemeDataList = std::move(map);
    m_Loaded = true;
}

void ThemeDatabase::Clear() {
    s_ThemeDataList.reset();
    m_Loaded = false;
}

}  // namespace game
