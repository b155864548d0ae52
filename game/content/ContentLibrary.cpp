#include "game/content/ContentLibrary.h"

#include "engine/log/Log.h"
#include "game/Characters/CharacterDatabase.h"
#include "game/Themes/ThemeDatabase.h"
#include "game/content/ContentLoader.h"

namespace game::content {

namespace {

// The templates of a world go with it; a new world (or a new registry) needs them again.
bool StillRegistered(engine::World& world, const RegisteredContent& registered) {
    if (registered.characters.empty()) return false;
    engine::Template* hero = registered.characters.front();
    return engine::TemplateRegistry::Of(world).Find(hero->name()) == hero;
}

}  // namespace

const RegisteredContent* ContentLibrary::Ensure(engine::World& world, const std::string& folder) {
    const std::string wanted = folder.empty() ? ContentLoader::DefaultFolder() : folder;
    if (!s_Loaded || s_Folder != wanted) {
        s_Loaded = false;
        s_World = nullptr;
        s_Folder = wanted;
        std::string error;
        auto content = TryLoadContent(wanted, error);
        if (!content) {
            s_LastError = error;
            engine::Log::Error("Content could not be loaded: " + error);
            return nullptr;
        }
        s_Content = std::move(*content);
        s_Loaded = true;
        s_LastError.clear();
    }
    if (s_World != &world || !StillRegistered(world, s_Registered)) {
        s_Registered = ContentTemplates::Register(world, s_Content);
        s_World = &world;

        ThemeDatabase::Fill(s_Registered.themes);
        std::vector<Character*> characters;
        for (engine::Template* hero : s_Registered.characters) characters.push_back(hero->PrototypeComponent<Character>());
        CharacterDatabase::Fill(characters);
    }
    return &s_Registered;
}

void ContentLibrary::Reset() {
    s_Content = {};
    s_Loaded = false;
    s_Folder.clear();
    s_LastError.clear();
    s_World = nullptr;
    s_Registered = {};
    ThemeDatabase::Clear();
    CharacterDatabase::Clear();
}

}  // namespace game::content
