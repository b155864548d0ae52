#include "game/content/ContentLibrary.h"

#include "engine/log/Log.h"
#include "game/Characters/CharacterDatabase.h"
#include "game/Consumable/ConsumableDatabase.h"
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

ContentLibrary& ContentLibrary::Instance() {
    static ContentLibrary library;
    return library;
}

engine::Result<const RegisteredContent*> ContentLibrary::Ensure(engine::World& world, const std::string& folder) {
    const std::string wanted = folder.empty() ? ContentLoader::DefaultFolder() : folder;
    if (!m_Loaded || m_Folder != wanted) {
        m_Loaded = false;
        m_WorldId = {};
        m_Folder = wanted;
        engine::Result<GameContent> content = TryLoadContent(wanted);
        if (!content) {
            engine::Log::Error("Content could not be loaded: " + content.error());
            return engine::Failure(content.error());
        }
        m_Content = std::move(content).value();
        m_Loaded = true;
    }
    if (!StillRegistered(world, m_WorldId, m_HeroName, m_Registered)) {
        m_Registered = ContentTemplates::Register(world, m_Content);
        m_WorldId = world.id();
        m_HeroName = m_Registered.characters.empty() ? std::string() : m_Registered.characters.front()->name();

        ThemeDatabase::Fill(m_Registered.themes);
        std::vector<Character*> characters;
        for (engine::Template* hero : m_Registered.characters) characters.push_back(hero->PrototypeComponent<Character>());
        CharacterDatabase::Fill(characters);
        // The power-up lookup is built again from this world's catalogue at its next Load.
        ConsumableDatabase::Unload();
    }
    return static_cast<const RegisteredContent*>(&m_Registered);
}

void ContentLibrary::Reset() {
    m_Content = {};
    m_Loaded = false;
    m_Folder.clear();
    m_WorldId = {};
    m_HeroName.clear();
    m_Registered = {};
    ThemeDatabase::Clear();
    CharacterDatabase::Clear();
    ConsumableDatabase::Unload();
}

}  // namespace game::content
