#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/Themes/ThemeData.h"
#include "game/content/ContentTypes.h"

namespace game::content {

// The sounds of the runner object itself, authored with each character.
struct RunnerSounds {
    std::shared_ptr<const engine::AudioClip> slide;
    std::shared_ptr<const engine::AudioClip> powerUpUse;
    std::shared_ptr<const engine::AudioClip> coin;
    std::shared_ptr<const engine::AudioClip> premium;
};

// The templates and themes made from the content of one world; the themes are looked up by
// name through the theme catalogue (ThemeDatabase), which is filled from them.
struct RegisteredContent {
    std::vector<std::shared_ptr<const ThemeData>> themes;
    std::vector<engine::Template*> characters;  // one hero template per character file
    std::map<std::string, RunnerSounds, std::less<>> runnerSounds;  // by character name
    // The power-up catalogue: one template per kind, in the content's order.
    std::shared_ptr<ConsumableDatabase> consumables = std::make_shared<ConsumableDatabase>();

    engine::Template* FindCharacter(std::string_view name) const;
    // The runner's sounds authored with that character; none for an unknown name.
    RunnerSounds FindRunnerSounds(std::string_view name) const;
};

// Registers the templates of the content: segments (path, road, props), collectibles, clouds,
// power-ups with their effects, and characters. Registering the same content again in the same world reuses its templates.
class ContentTemplates {
public:
    static RegisteredContent Register(engine::World& world, const GameContent& content, float laneOffset = 1.0f);

    // The name of a segment's or model's template.
    static std::string SegmentTemplateName(const SegmentDesc& segment) { return segment.name; }
};

}  // namespace game::content
