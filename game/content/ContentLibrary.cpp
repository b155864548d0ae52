#include "game/content/ContentLibrary.h"

#include "engine/log/Log.h"
#include "game/Characters/CharacterDatabase.h"
#include "game/Themes/ThemeDatabase.h"
#include "game/content/ContentLoader.h"

namespace game::content {

namespace {

// The templates of a world go with it; a new world (or a replaced hero template) needs them
// again. The cached pointer is only compared, never followed: it may point at freed memory.
bool StillRegistered(engine::World& world, engine::WorldId registeredIn, const std::string& heroName,
                     const RegisteredContent& registered) {
    if (registeredIn != world.id() || registered.characters.empty()) return false;
    return world.System<engine::TemplateRegistry>().Find(heroName) == registered.characters.front();
}

}  // namespace

engine::Result<const RegisteredContent*> ContentLibrary::Ensure(engine::World& world, const std::string& folder) {
    const std::string wanted = folder.empty() ? ContentLoader::DefaultFolder() : folder;
    if (!s_Loaded || s_Folder != wanted) {
        s_Loaded = false;
        s_WorldId = {};
        s_Folder = wanted;
        engine::Result<GameContent> content = TryLoadContent(wanted);
        if (!content) {
            engine::Log::Error("Content could not be loaded: " + content.error());
            return engine::Failure(content.error());
        }
        s_Content = std::move(content).value();
        s_Loaded = true;
    }
    if (!StillRegistered(world, s_WorldId, s_HeroName, s_Registered)) {
        s_Registered = ContentTemplates::Register(world, s_Content);
        s_WorldId = world.id();
        s_HeroName = s_Registered.characters.empty() ? std::string() : s_Registered.characters.front()->name();

        ThemeDatabase::Fill(s_Registered.themes);
        std::vector<Character*> characters;
        for (engine::Template* hero : s_Registered.characters) characters.push_back(hero->PrototypeComponent<Character>());
        CharacterDatabase::Fill(characters);
    }
    return static_cast<const RegisteredContent*>(&s_Registered);
}

void ContentLibrary::Reset() {
    s_Content = {};
    s_Loaded = false;
    s_Folder.clear();
    s_WorldId = {};
    s_HeroName.clear();
    s_Registered = {};
    ThemeDatabase::Clear();
    CharacterDatabase::Clear();
}

}  // namespace game::content
