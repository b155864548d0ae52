/*
 * Checks that the game's own content gives a run what it needs, and that damaged content is
 * refused with a message naming the file and the field. The first tests load the default folder
 * and inspect the descriptions directly. The damage tests edit a scratch copy as JSON and load it
 * through TryLoadContent or a headless run, both of which hand back an error result. The last two
 * tests go through ContentLibrary, which registers templates in a world and fills the theme and
 * character databases. That library is a single shared instance that outlives a test, so tests
 * using it call Reset before or after their work to keep content from leaking between them.
 */
#include "TrackFixture.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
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
    // The copy is recursive because themes, segments and characters lie in nested folders, and the
    // loader is given this folder as its root. Each instance copies afresh, so damage done through
    // one never reaches another or the original.
    ContentCopy() {
        std::filesystem::copy(ContentLoader::DefaultFolder(), m_Folder.Path(), std::filesystem::copy_options::recursive);
    }

    std::string folder() const { return m_Folder.Path().string(); }
    // The file name is relative to the content folder. Parsing throws if the file is absent or is
    // not JSON, so this suits only files that are still intact.
    json Read(const std::string& file) const { return json::parse(std::ifstream(m_Folder / file)); }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before a loader opens the file.
    void Write(const std::string& file, const json& document) const { std::ofstream(m_Folder / file) << document.dump(1); }

private:
    tarnwick_test::TempFolder m_Folder;
};

// These paths are relative to the content folder and are also the way error messages name a file,
// so the expected messages below begin with the same text.
const char* const k_Theme = "themes/Day/theme.json";
const char* const k_Straight = "themes/Day/segments/straight30.json";
const char* const k_Obstacles = "obstacles/obstacles.json";

// Where fraction t of a path lies, in units along it: t is spread evenly over the nodes.
float DistanceAlong(const SegmentDesc& segment, float t) {
    // The path must have at least one node: with none, n - 1 would wrap round to a huge unsigned
    // number.
    const size_t n = segment.path.size();
    // The whole part of s picks the node reached and its fraction the share of the next stretch.
    // With nodes at 0, 10 and 30 units, t = 0.75 gives s = 1.5: the first 10 units plus half of
    // the next 20, so 20 and not 22.5.
    const float s = t * static_cast<float>(n - 1);
    const size_t i = std::min(static_cast<size_t>(s), n - 1);
    float distance = 0.0f;
    for (size_t k = 1; k <= i; ++k) distance += glm::length(segment.path[k].position - segment.path[k - 1].position);
    // At t = 1 the index is already the last node and no stretch follows, so the sum of the full
    // stretches is the answer.
    if (i + 1 < n) distance += (s - static_cast<float>(i)) * glm::length(segment.path[i + 1].position - segment.path[i].position);
    return distance;
}

}  // namespace

// Fatal assertions guard the sizes and pointers that later lines index or follow; the rest are
// plain expectations, so one run reports every shortfall.
TEST(Content, TheGamesContentLoadsWithWhatARunNeeds) {
    const GameContent content = ContentLoader(ContentLoader::DefaultFolder()).LoadAll();
    ASSERT_EQ(content.themes.size(), 1u);
    const ThemeDesc& day = content.themes[0];
    EXPECT_EQ(day.themeName, "Day");
    ASSERT_GE(day.zones.size(), 3u);
    // A set drops duplicates, so its size equals the number of zones only if no two share a
    // length.
    std::set<int> lengths;
    for (const ZoneDesc& zone : day.zones) {
        lengths.insert(zone.length);
        EXPECT_GE(zone.segments.size(), 2u);
    }
    EXPECT_EQ(lengths.size(), day.zones.size()) << "zones of different lengths";

    // These gather over all segments: one node off the axis sideways, and one off it in height,
    // are enough for the whole theme.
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
    // FindState gives an index, so 0 is a valid find and only a negative number means the state is
    // absent.
    for (const char* state : {"Start", "runStart", "Running", "Jumping", "Sliding", "Hit", "Dead"})
        EXPECT_GE(hero.graph->FindState(state), 0) << state;
}

// A runner at full speed (10 units a second) gets at least 1.2 seconds from one obstacle to the
// next, also from the end of one segment into the next whichever follows; every kind is laid.
TEST(Content, TheDaySegmentsSpaceTheirObstaclesForAReactionAndCarryEveryKind) {
    // 10 units a second for 1.2 seconds makes 12 units.
    constexpr float k_MinimumGap = 12.0f;
    const GameContent content = ContentLoader(ContentLoader::DefaultFolder()).LoadAll();
    // Segments name obstacle templates, while the final check is about kinds, so this maps one to
    // the other. Several templates may share a kind. The lookup with at() throws if a segment
    // names an obstacle that is not in the list.
    std::map<std::string, std::string> kinds;
    for (const ObstacleDesc& obstacle : content.obstacles) kinds[obstacle.name] = obstacle.kind;
    std::set<std::string> laid;
    // The shortest lead-in and the shortest tail are kept across all segments, because any segment
    // may follow any other. If the shortest tail is 5 units and the shortest lead-in 7, the worst
    // join is exactly 12 and still passes.
    float nearestStart = 1e9f, nearestEnd = 1e9f;
    for (const auto& [name, segment] : content.themes.at(0).segments) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(segment.obstaclePositions.empty());
        ASSERT_FALSE(segment.possibleObstacles.empty());
        for (const std::string& obstacle : segment.possibleObstacles) laid.insert(kinds.at(obstacle));
        const float length = DistanceAlong(segment, 1.0f);
        // Starting far below zero lets the first obstacle pass whatever its place. The positions
        // must also rise: one listed out of order gives a negative gap and fails.
        float previous = -1e9f;
        for (float t : segment.obstaclePositions) {
            const float at = DistanceAlong(segment, t);
            EXPECT_GE(at - previous, k_MinimumGap) << "at " << t;
            previous = at;
        }
        nearestStart = std::min(nearestStart, DistanceAlong(segment, segment.obstaclePositions.front()));
        // After the loop, previous holds the last obstacle's distance, so this is the free road
        // behind it.
        nearestEnd = std::min(nearestEnd, length - previous);
    }
    EXPECT_GE(nearestStart + nearestEnd, k_MinimumGap) << "from one segment into the next";
    // The sets must match exactly, so a kind that no segment lists fails the test, and so does a
    // new kind not added here.
    EXPECT_EQ(laid, (std::set<std::string>{"SimpleBarricade", "AllLaneObstacle", "PatrollingObstacle", "Missile"}));
}

// Each row makes one kind of damage to one file and states how the message must begin. The edit
// works on the parsed document in place. Where one change would leave the document inconsistent
// elsewhere, the row edits both spots, as when the missile's trigger becomes a bool and its
// condition's mode changes with it.
TEST(Content, BrokenFieldsAreReportedWithFileAndField) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(json&)> breakIt;
        std::string expected;  // the start of the message
    };
    // Indices in the expected text are zero-based positions in the content's arrays. The rows
    // therefore depend on the order of the content: moving the patrolling obstacle away from
    // obstacles[3], for instance, means changing its rows too.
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
        {"obstacle without a collider", k_Obstacles, [](json& d) { d["obstacles"][0].erase("collider"); },
         "obstacles/obstacles.json: obstacles[0].collider: is missing"},
        {"flat collider", k_Obstacles, [](json& d) { d["obstacles"][1]["collider"]["size"] = {3, 0, 0.3}; },
         "obstacles/obstacles.json: obstacles[1].collider.size: every edge must be longer than 0"},
        {"obstacle without an impact sound", k_Obstacles, [](json& d) { d["obstacles"][2]["sounds"].erase("impacted"); },
         "obstacles/obstacles.json: obstacles[2].sounds.impacted: is missing"},
        {"patrol whose longest cycle is shorter than its shortest", k_Obstacles,
         [](json& d) { d["obstacles"][3]["maxTime"] = 1.0; }, "obstacles/obstacles.json: obstacles[3].maxTime: must not be below minTime"},
        {"patrol of no time", k_Obstacles, [](json& d) { d["obstacles"][3]["minTime"] = 0; },
         "obstacles/obstacles.json: obstacles[3].minTime: must be above 0"},
        {"patroller's graph without its pace", "obstacles/rat.animator.json",
         [](json& d) { d["parameters"][0]["name"] = "Pace"; d["states"][0].erase("speedParameter"); },
         "obstacles/rat.animator.json: parameters: needs the parameter \"SpeedRatio\""},
        {"patroller's graph starting in a state that ends", "obstacles/rat.animator.json",
         [](json& d) { d["states"][0]["loop"] = false; }, "obstacles/rat.animator.json: defaultState: the patrol's first state must loop"},
        {"missile's graph with a flag for a trigger", "obstacles/missile.animator.json",
         [](json& d) { d["parameters"][1] = {{"name", "Death"}, {"type", "bool"}}; d["transitions"][0]["conditions"][0]["mode"] = "true"; },
         "obstacles/missile.animator.json: parameters: \"Death\" has the wrong type"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps the damage from piling up; otherwise an earlier row's
        // fault could be reported in place of this one's.
        ContentCopy copy;
        json document = copy.Read(c.file);
        c.breakIt(document);
        copy.Write(c.file, document);
        const engine::Result<GameContent> loaded = TryLoadContent(copy.folder());
        // This has to be fatal, since there is no error to read from a result that succeeded. It
        // ends the whole table, so the rows after it do not run.
        ASSERT_FALSE(loaded) << c.name;
        // Only the beginning is compared, so a message may go on with details. The row for a graph
        // that does not parse uses this and stops at the field's name.
        EXPECT_EQ(loaded.error().substr(0, c.expected.size()), c.expected) << c.name << ": " << loaded.error();
    }
}

TEST(Content, AFileThatIsNotJsonIsNamed) {
    ContentCopy copy;
    // Opening the stream empties the file first, so what remains is an object cut off after its
    // first key.
    std::ofstream(std::filesystem::path(copy.folder()) / k_Straight) << "{ \"name\": ";
    const engine::Result<GameContent> loaded = TryLoadContent(copy.folder());
    ASSERT_FALSE(loaded);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with the file's name.
    EXPECT_EQ(loaded.error().rfind(std::string(k_Straight) + ": is not valid JSON", 0), 0u) << loaded.error();
}

// The same kind of damage seen from one level higher: the headless run must pass the loader's
// error on instead of starting. A search anywhere in the text is used, so the run may put words of
// its own before it.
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
    // The library outlives this test, so it is cleared of whatever the attempt with the scratch
    // folder left there.
    ContentLibrary::Instance().Reset();
}

// A world made after another one often sits at its address. Its content must be registered in
// it afresh, without following the cached templates that went with the old world (the address
// sanitizer build catches a read of them).
TEST(Content, ANewWorldAtTheOldAddressGetsTemplatesOfItsOwn) {
    // Starts from an empty library, so that the first world below is the one whose templates get
    // cached.
    ContentLibrary::Instance().Reset();
    // An optional keeps its value inside itself, so a second emplace builds the new world in the
    // same storage. That produces the reused address on purpose instead of leaving it to the
    // allocator.
    std::optional<engine::World> world;
    world.emplace();
    ASSERT_TRUE(ContentLibrary::Instance().Ensure(*world));
    const engine::World* firstAddress = &*world;
    // The id is copied out now because the world is gone by the time it is compared.
    const engine::WorldId firstId = world->id();
    world.reset();

    world.emplace();
    ASSERT_EQ(&*world, firstAddress) << "the test needs the second world where the first was";
    // With equal addresses, the id is what tells the two worlds apart, so it must grow from one
    // world to the next.
    EXPECT_GT(world->id(), firstId);
    auto ensured = ContentLibrary::Instance().Ensure(*world);
    ASSERT_TRUE(ensured);
    const RegisteredContent* content = ensured.value();
    ASSERT_FALSE(content->characters.empty());
    engine::Template* hero = world->System<engine::TemplateRegistry>().Find("Quillan");
    ASSERT_NE(hero, nullptr);
    // The library's list, the new world's registry and the character database must all lead to the
    // same template. A leftover from the first world in any of them would break one of these two
    // comparisons.
    EXPECT_EQ(content->characters.front(), hero);
    EXPECT_EQ(CharacterDatabase::GetCharacter("Quillan"), hero->PrototypeComponent<Character>());
    // Asking again for the same world returns the same registered content, so callers can call
    // Ensure freely without registering the templates twice.
    EXPECT_EQ(ContentLibrary::Instance().Ensure(*world).value(), content) << "the same world keeps what it has";
    world.reset();
    ContentLibrary::Instance().Reset();
}

using Catalogues = TrackFixture;

TEST_F(Catalogues, AreAbsentUntilContentFillsThem) {
    // An earlier test may have filled the shared library, so the absent state has to be brought
    // about first.
    ContentLibrary::Instance().Reset();
    EXPECT_EQ(ThemeDatabase::dictionnary(), nullptr);
    EXPECT_EQ(ThemeDatabase::GetThemeData("Day"), nullptr);
    EXPECT_FALSE(ThemeDatabase::loaded());
    EXPECT_EQ(CharacterDatabase::dictionary(), nullptr);
    EXPECT_EQ(CharacterDatabase::GetCharacter("Quillan"), nullptr);

    ASSERT_TRUE(ContentLibrary::Instance().Ensure(world));
    ASSERT_NE(ThemeDatabase::GetThemeData("Day"), nullptr);
    EXPECT_TRUE(ThemeDatabase::loaded());
    // A name that is not in the content gives null even when the catalogue is loaded, so callers
    // must check the result.
    EXPECT_EQ(ThemeDatabase::GetThemeData("Night"), nullptr);
    Character* hero = CharacterDatabase::GetCharacter("Quillan");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->characterName, "Quillan");
    EXPECT_EQ(hero->headAccessories.size(), 2u);
    EXPECT_FALSE(CharacterDatabase::loaded()) << "the profile's creation reports the characters loaded";
    // The loaded flag is separate from the dictionary: the hero could be fetched above while the
    // flag was still false. This call raises it, so code waiting on loaded() depends on it and not
    // on Ensure alone.
    CharacterDatabase::Jugaar();
    EXPECT_TRUE(CharacterDatabase::loaded());
}
