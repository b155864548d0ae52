/*
 * Checks the game's own power-up catalogue and the errors for damaged ones. The first test loads
 * the default content folder, registers it in a world and looks at the resulting prototypes. The
 * second starts from the same JSON, damages one place per case, writes the result to a temporary
 * folder and expects a ContentError that names file and field. Both therefore depend on the game's
 * catalogue file, the second also on the order of its entries.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/data/ContentError.h"
#include "engine/physics/SphereCollider.h"
#include "game/Consumable/Consumable.h"
#include "game/content/ContentLoader.h"
#include "game/content/ContentTemplates.h"
#include "game/World/Layers.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

using namespace game;
using namespace game::content;
using nlohmann::json;

namespace {

const char* const k_Catalogue = "powerups/powerups.json";

// Parses the file anew at each call, so a case may change its copy without affecting the next one.
json GamesCatalogue() { return json::parse(tarnwick_test::ReadText(std::filesystem::path(ContentLoader::DefaultFolder()) / k_Catalogue)); }

}  // namespace

TEST(PowerupContent, TheGamesCatalogueHasOneTemplateOfEachKindReadyForTheTrack) {
    const GameContent content = ContentLoader(ContentLoader::DefaultFolder()).LoadAll();
    ASSERT_EQ(content.powerups.size(), 4u);

    engine::World world;
    const RegisteredContent registered = ContentTemplates::Register(world, content);
    ASSERT_EQ(registered.consumables->consumbales.size(), 4u);
    // Sets drop duplicates, so with four templates, four different kinds mean one of each, and
    // four different icons mean that none is shared.
    std::set<ConsumableType> kinds;
    std::set<std::string> icons;
    for (engine::Template* powerUp : registered.consumables->consumbales) {
        ASSERT_NE(powerUp, nullptr);
        engine::GameObject& prototype = powerUp->Prototype();
        const auto* consumable = prototype.GetComponent<Consumable>();
        ASSERT_NE(consumable, nullptr) << powerUp->name();
        kinds.insert(consumable->GetConsumableType());
        icons.insert(consumable->icon);
        EXPECT_GT(consumable->duration, 0.0f) << powerUp->name();
        EXPECT_TRUE(consumable->canBeSpawned) << powerUp->name();
        EXPECT_TRUE(consumable->activatedSound) << powerUp->name();
        EXPECT_NE(consumable->activatedParticle, nullptr) << powerUp->name();
        // The runner touches it on the power-up layer.
        EXPECT_EQ(prototype.layer(), Layers::k_Powerups) << powerUp->name();
        const auto* trigger = prototype.GetComponent<engine::SphereCollider>();
        ASSERT_NE(trigger, nullptr) << powerUp->name();
        EXPECT_TRUE(trigger->isTrigger());
        EXPECT_FALSE(prototype.children().empty()) << powerUp->name() << " has a model";
    }
    EXPECT_EQ(kinds, (std::set<ConsumableType>{ConsumableType::COIN_MAG, ConsumableType::SCORE_MULTIPLAYER,
                                                ConsumableType::INVINCIBILITY, ConsumableType::EXTRALIFE}));
    EXPECT_EQ(icons.size(), 4u);
    EXPECT_FALSE(icons.count(""));
}

TEST(PowerupContent, BrokenEntriesAreReportedWithFileAndField) {
    struct Case {
        const char* name;
        std::function<void(json&)> breakIt;
        std::string expected;  // the start of the message
    };
    const std::string file = std::string(k_Catalogue) + ": ";
    // The indexes and names refer to the game's own entries: entry 0 is MagnetPowerup of kind
    // COIN_MAG and entry 1 is MultiplierPowerup, so reordering the catalogue means changing this
    // table. The duplicate cases copy a value from an earlier entry, and the later entry is the
    // one reported, as powerups[2].kind is for repeating the kind of entry 0.
    const Case cases[] = {
        {"unknown kind", [](json& d) { d["powerups"][1]["kind"] = "JETPACK"; },
         file + "powerups[1].kind: unknown power-up kind 'JETPACK'"},
        {"no kind at all", [](json& d) { d["powerups"][0]["kind"] = "NONE"; }, file + "powerups[0].kind: unknown power-up kind 'NONE'"},
        {"a second of a kind", [](json& d) { d["powerups"][2]["kind"] = d["powerups"][0]["kind"]; },
         file + "powerups[2].kind: a second COIN_MAG after 'MagnetPowerup'"},
        {"a name twice", [](json& d) { d["powerups"][3]["name"] = d["powerups"][1]["name"]; },
         file + "powerups[3].name: 'MultiplierPowerup' is listed twice"},
        {"no duration", [](json& d) { d["powerups"][0].erase("duration"); }, file + "powerups[0].duration"},
        {"a duration of nothing", [](json& d) { d["powerups"][0]["duration"] = 0; },
         file + "powerups[0].duration: must lie above 0"},
        {"no model", [](json& d) { d["powerups"][1]["shapes"] = json::array(); }, file + "powerups[1].shapes: needs at least one shape"},
        {"a sound too loud", [](json& d) { d["powerups"][2]["activatedSound"]["volume"] = 3; },
         file + "powerups[2].activatedSound.volume: must lie between 0 and 1"},
        {"an effect without particles", [](json& d) { d["powerups"][3]["activatedParticle"]["maxParticles"] = 0; },
         file + "powerups[3].activatedParticle.maxParticles: must lie between 1 and 1024"},
        {"no list", [](json& d) { d.erase("powerups"); }, file + "powerups"},
    };
    for (const Case& c : cases) {
        tarnwick_test::TempFolder folder;
        json document = GamesCatalogue();
        c.breakIt(document);
        std::filesystem::create_directories(folder / "powerups");
        tarnwick_test::WriteText(folder / k_Catalogue, document.dump(1));
        try {
            ContentLoader(folder.Path().string()).LoadPowerups(k_Catalogue);
            // Reached only when the loader accepts the damaged file. The failure is recorded
            // rather than thrown, so the remaining cases still run; an exception of another type
            // would leave the loop and end the test.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const engine::ContentError& error) {
            const std::string message = error.what();
            // Compares just the start, because some messages, like the one for a missing duration,
            // are expected only up to the field name. A message shorter than the expectation is
            // taken whole and simply does not match.
            EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << c.name << ": " << message;
        }
    }
}
