#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Result.h"
#include "engine/core/World.h"
#include "game/content/ContentTemplates.h"
#include "game/content/ContentTypes.h"

namespace game::content {

// The game's authored content, read and checked once, with its templates registered in the
// current world and the theme and character catalogues filled from it. One for the process.
class ContentLibrary {
public:
    static ContentLibrary& Instance();

    // The content of `world` (never null), loading it first when needed; when the content is
    // broken, why (the message is logged too).
    engine::Result<const RegisteredContent*> Ensure(engine::World& world, const std::string& folder = {});
    const GameContent* loaded() const { return m_Loaded ? &m_Content : nullptr; }
    // Forgets everything (tests that switch content folders).
    void Reset();

private:
    ContentLibrary() = default;

    GameContent m_Content;
    bool m_Loaded = false;
    std::string m_Folder;
    // The world the templates were registered in, by id: a later world may sit at the same
    // address, and the templates of the old one are gone with it.
    engine::WorldId m_WorldId;
    std::string m_HeroName;
    RegisteredContent m_Registered;
};

}  // namespace game::content
