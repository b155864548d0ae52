#include "TrackFixture.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "game/Characters/CharacterDatabase.h"
#include "game/Themes/ThemeDatabase.h"
#include "game/content/ContentLoader.h"
#include "game/scenes/HeadlessRun.h"
#include "tests/support/TempFolder.h"

using namespace game;
using namespace game::content;
using nlohmann::json;

namespace {

// A copy of the game's content in a scratch folder, to break one field at a time.
class ContentCopy {
public:
    ContentCopy() {
        std::filesystem::copy(ContentLoader::DefaultFolder(), m_Folder.Path(), std::filesystem::copy_options::recursive);
    }

    std::string folder() const { return m_Folder.Path().string(); }
    json Read(const std::string& file) const { return json::parse(std::ifstream(m_Folder / file)); }
    void Write(const std::string& file, const json& document) const { std::ofstream(m_Folder / file) << document.dump(1); }

private:
    tarnwick_test::TempFolder m_Folder;
};

const char* const k_Theme = "themes/Day/theme.json";
const char* const k_Straight = "themes/Day/segments/straight30.json";

}  // namespace

TEST(Content, TheGamesContentLoadsWithWhatARunNeeds) {
    const GameContent content = ContentLoader(ContentLoader::DefaultFolder()).LoadAll();
    ASSERT_EQ(content.themes.size(), 1u);
    const ThemeDesc& day = content.themes[0];
    EXPECT_EQ(day.themeName, "Day");
    ASSERT_GE(day.zones.size(), 3u);
    std::set<int> lengths;
    for (const ZoneDesc& zone : day.zones) {
        lengths.insert(zone.length);
        EXPECT_GE(zone.segments.size(), 2u);
    }
    EXPECT_EQ(lengths.size(), day.zones.size()) << "zones of different lengths";

    bool bends = false, slopes = false;
    for (const auto& [name, segment] : day.segments) {
        EXPECT_GE(segment.path.size(), 2u) << name;
        EXPECT_FALSE(segment.obstaclePositions.empty()) << name;
        EXPECT_FALSE(segment.props.empty()) << name;
        for (const PathNodeDesc& node : segment.path) {
            bends |= node.position.x != 0.0f;
            slopes |= node.position.y != 0.0f;
        }
    }
    EXPECT_TRUE(bends);
    EXPECT_TRUE(slopes);
    EXPECT_FALSE(day.clouds.empty());
    EXPECT_TRUE(day.premiumCollectible.isPremium);
    EXPECT_FALSE(day.collectible.isPremium);

    ASSERT_EQ(content.characters.size(), 1u);
    const CharacterDesc& hero = content.characters[0];
    EXPECT_EQ(hero.characterName, "Quillan");
    EXPECT_FALSE(hero.headAccessories.empty());
    EXPECT_FALSE(hero.neckAccessories.empty());
    EXPECT_FALSE(hero.handAccessories.empty());
    ASSERT_TRUE(hero.graph);
    for (const char* state : {"Start", "runStart", "Running", "Jumping", "Sliding", "Hit", "Dead"})
        EXPECT_GE(hero.graph->FindState(state), 0) << state;
}

TEST(Content, BrokenFieldsAreReportedWithFileAndField) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(json&)> breakIt;
        std::string expected;  // the start of the message
    };
    const Case cases[] = {
        {"zone without templates", k_Theme, [](json& d) { d["zones"][1]["segments"] = json::array(); },
         "themes/Day/theme.json: zones[1].segments: a zone needs at least one segment template"},
        {"negative zone length", k_Theme, [](json& d) { d["zones"][0]["length"] = -5; },
         "themes/Day/theme.json: zones[0].length: must not be negative"},
        {"theme without zones", k_Theme, [](json& d) { d["zones"] = json::array(); },
         "themes/Day/theme.json: zones: a theme needs at least one zone"},
        {"unknown template in a zone", k_Theme, [](json& d) { d["zones"][2]["segments"][0] = "Nowhere"; },
         "themes/Day/theme.json: zones[2].segments[0]: unknown segment template 'Nowhere'"},
        {"one path node", k_Straight, [](json& d) { d["path"] = json::array({{{"position", {0, 0, 0}}}}); },
         "themes/Day/segments/straight30.json: path: needs at least two nodes, has 1"},
        {"unknown obstacle", k_Straight, [](json& d) { d["possibleObstacles"][1] = "Dragon"; },
         "themes/Day/segments/straight30.json: possibleObstacles[1]: unknown obstacle template 'Dragon'"},
        {"obstacle position outside the path", k_Straight, [](json& d) { d["obstaclePositions"][0] = 1.5; },
         "themes/Day/segments/straight30.json: obstaclePositions[0]: must lie between 0 and 1"},
        {"unknown prop", k_Straight, [](json& d) { d["props"][0]["prop"] = "Castle"; },
         "themes/Day/segments/straight30.json: props[0].prop: the theme has no prop named 'Castle'"},
        {"path node without a position", k_Straight, [](json& d) { d["path"][1].erase("position"); },
         "themes/Day/segments/straight30.json: path[1].position: is missing"},
        {"length as text", k_Theme, [](json& d) { d["zones"][0]["length"] = "far"; },
         "themes/Day/theme.json: zones[0].length: expected a whole number"},
        {"theme without a name", k_Theme, [](json& d) { d["themeName"] = ""; },
         "themes/Day/theme.json: themeName: must not be empty"},
        {"negative theme price", k_Theme, [](json& d) { d["cost"] = -1; }, "themes/Day/theme.json: cost: must not be negative"},
        {"character without a name", "characters/Quillan/character.json", [](json& d) { d["characterName"] = ""; },
         "characters/Quillan/character.json: characterName: must not be empty"},
        {"negative accessory price", "characters/Quillan/character.json",
         [](json& d) { d["neckAccessories"][0]["premiumCost"] = -3; },
         "characters/Quillan/character.json: neckAccessories[0].premiumCost: must not be negative"},
        {"graph with a wrong parameter type", "characters/Quillan/animator.json",
         [](json& d) { d["parameters"][0] = {{"name", "Moving"}, {"type", "float"}}; },
         "characters/Quillan/animator.json: parameters: \"Moving\" has the wrong type"},
        {"graph that does not parse", "characters/Quillan/animator.json",
         [](json& d) { d["transitions"][0]["to"] = "Nowhere"; }, "characters/Quillan/animator.json: transitions[0].to"},
    };
    for (const Case& c : cases) {
        ContentCopy copy;
        json document = copy.Read(c.file);
        c.breakIt(document);
        copy.Write(c.file, document);
        const engine::Result<GameContent> loaded = TryLoadContent(copy.folder());
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().substr(0, c.expected.size()), c.expected) << c.name << ": " << loaded.error();
    }
}

TEST(Content, AFileThatIsNotJsonIsNamed) {
    ContentCopy copy;
    std::ofstream(std::filesystem::path(copy.folder()) / k_Straight) << "{ \"name\": ";
    const engine::Result<GameContent> loaded = TryLoadContent(copy.folder());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().rfind(std::string(k_Straight) + ": is not valid JSON", 0), 0u) << loaded.error();
}

TEST(Content, NoRunStartsOnBrokenContent) {
    ContentCopy copy;
    json theme = copy.Read(k_Theme);
    theme["zones"][0]["length"] = -1;
    copy.Write(k_Theme, theme);

    scenes::HeadlessRunOptions options;
    options.contentFolder = copy.folder();
    options.seconds = 1.0f;
    const engine::Result<scenes::HeadlessRunResult> result = scenes::RunHeadless(options);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("zones[0].length"), std::string::npos) << result.error();
    ContentLibrary::Instance().Reset();
}

// A world made after another one often sits at its address. Its content must be registered in
// it afresh, without following the cached templates that went with the old world (the address
// sanitizer build catches a read of them).
TEST(Content, ANewWorldAtTheOldAddressGetsTemplatesOfItsOwn) {
    ContentLibrary::Instance().Reset();
    std::optional<engine::World> world;
    world.emplace();
    ASSERT_TRUE(ContentLibrary::Instance().Ensure(*world));
    const engine::World* firstAddress = &*world;
    const engine::WorldId firstId = world->id();
    world.reset();

    world.emplace();
    ASSERT_EQ(&*world, firstAddress) << "the test needs the second world where the first was";
    EXPECT_GT(world->id(), firstId);
    auto ensured = ContentLibrary::Instance().Ensure(*world);
    ASSERT_TRUE(ensured);
    const RegisteredContent* content = ensured.value();
    ASSERT_FALSE(content->characters.empty());
    engine::Template* hero = world->System<engine::TemplateRegistry>().Find("Quillan");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(content->characters.front(), hero);
    EXPECT_EQ(CharacterDatabase::GetCharacter("Quillan"), hero->PrototypeComponent<Character>());
    EXPECT_EQ(ContentLibrary::Instance().Ensure(*world).value(), content) << "the same world keeps what it has";
    world.reset();
    ContentLibrary::Instance().Reset();
}

using Catalogues = TrackFixture;

TEST_F(Catalogues, AreAbsentUntilContentFillsThem) {
    ContentLibrary::Instance().Reset();
    EXPECT_EQ(ThemeDatabase::dictionnary(), nullptr);
    EXPECT_EQ(ThemeDatabase::GetThemeData("Day"), nullptr);
    EXPECT_FALSE(ThemeDatabase::loaded());
    EXPECT_EQ(CharacterDatabase::dictionary(), nullptr);
    EXPECT_EQ(CharacterDatabase::GetCharacter("Quillan"), nullptr);

    ASSERT_TRUE(ContentLibrary::Instance().Ensure(world));
    ASSERT_NE(ThemeDatabase::GetThemeData("Day"), nullptr);
    EXPECT_TRUE(ThemeDatabase::loaded());
    EXPECT_EQ(ThemeDatabase::GetThemeData("Night"), nullptr);
    Character* hero = CharacterDatabase::GetCharacter("Quillan");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->characterName, "Quillan");
    EXPECT_EQ(hero->headAccessories.size(), 2u);
    EXPECT_FALSE(CharacterDatabase::loaded()) << "the profile's creation reports the characters loaded";
    CharacterDatabase::Jugaar();
    EXPECT_TRUE(CharacterDatabase::loaded());
}
