#pragma once

#include <optional>
#include <set>
#include <string>

#include "engine/base/Result.h"
#include "game/content/ContentTypes.h"

namespace game::content {

// Loads and checks the authored data of the game. The folder holds "manifest.json", which
// names the obstacle list, the theme files and the character files (paths relative to the
// folder) and the power-up catalogue. Every problem throws engine::ContentError naming the file and the field.
class ContentLoader {
public:
    explicit ContentLoader(std::string folder) : m_Folder(std::move(folder)) {}

    GameContent LoadAll() const;

    std::vector<ObstacleDesc> LoadObstacles(const std::string& file) const;
    ThemeDesc LoadTheme(const std::string& file, const std::set<std::string>& knownObstacles) const;
    SegmentDesc LoadSegment(const std::string& file, const std::set<std::string>& knownObstacles,
                            const std::map<std::string, ModelDesc>& props) const;
    CharacterDesc LoadCharacter(const std::string& file) const;
    std::vector<PowerupDesc> LoadPowerups(const std::string& file) const;

    // The folder the game reads when nothing else is named.
    static std::string DefaultFolder();

private:
    std::string m_Folder;
};

// LoadAll without exceptions: the content, or the message that says what is broken.
engine::Result<GameContent> TryLoadContent(const std::string& folder);

}  // namespace game::content
