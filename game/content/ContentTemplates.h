#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "game/Themes/ThemeData.h"
#include "game/content/ContentTypes.h"

namespace game::content {

// The templates and themes made from the content of one world; the themes are looked up by
// name through the theme catalogue (ThemeDatabase), which is filled from them.
struct RegisteredContent {
    std::vector<std::shared_ptr<const ThemeData>> themes;
    std::vector<engine::Template*> characters;  // one hero template per character file

    engine::Template* FindCharacter(std::string_view name) const;
};

// Registers the templates of the content: segments (path, road, props), collectibles, clouds
// and characters. Registering the same content again in the same world reuses its templates.
class ContentTemplates {
public:
    static RegisteredContent Register(engine::World& world, const GameContent& content, float laneOffset = 1.0f);

    // The name of a segment's or model's template.
    static std::string SegmentTemplateName(const SegmentDesc& segment) { return segment.name; }
};

}  // namespace game::content
