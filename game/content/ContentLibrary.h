#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Result.h"
#include "engine/core/World.h"
#include "game/content/ContentTemplates.h"
#include "game/content/ContentTypes.h"

namespace game::content {

// The game's authored content, read and checked once, with its templates registered in the
// current world and the theme and character catalogues filled from it.
class ContentLibrary {
public:
    // The content of `world` (never null), loading it first when needed; when the content is
    // broken, why (the message is logged too).
    static engine::Result<const RegisteredContent*> Ensure(engine::World& world, const std::string& folder = {});
    static const GameContent* loaded() { return s_Loaded ? &s_Content : nullptr; }
    // Forgets everything (tests that switch content folders).
    static void Reset();

private:
    static inline GameContent s_Content;
    static inline bool s_Loaded = false;
    static inline std::string s_Folder;
    // The world the templates were registered in, by id: a later world may sit at the same
    // address, and the templates of the old one are gone with it.
    static inline engine::WorldId s_WorldId;
    static inline std::string s_HeroName;
    static inline RegisteredContent s_Registered;
};

}  // namespace game::content
