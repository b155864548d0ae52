/*
 * Checks the power-up kinds and the lookup that finds a template by its kind. Templates are
 * registered in a world owned by the fixture, handed to a ConsumableDatabase and, after Load,
 * found again through the static GetConsumbale. That lookup is shared between databases and filled
 * by the first Load alone, so it would outlive a test if Unload did not clear it.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/Consumable/Types/CoinMagnet.h"
#include "game/Consumable/Types/ExtraLife.h"
#include "game/Consumable/Types/Invincibility.h"
#include "game/Consumable/Types/Score2Multiplier.h"
#include "tests/support/CapturedLog.h"

using namespace game;
using namespace tarnwick_test;

namespace {

struct Catalogue : ::testing::Test {
    // Must stay ahead of templates, which is a reference into this world's systems and is
    // initialised from it.
    engine::World world;
    engine::TemplateRegistry& templates = world.System<engine::TemplateRegistry>();

    // Clears the lookup before a test as well as after it: a leftover one would make the test's
    // own Load do nothing.
    void SetUp() override { ConsumableDatabase::Unload(); }
    void TearDown() override { ConsumableDatabase::Unload(); }

    // Registers a template whose builder adds one component, Kind, to the root, and returns the
    // address of the registry's entry. The registry keeps the template, so it is not deleted here,
    // and the lookup tests can compare templates by address.
    template <class Kind>
    engine::Template* PowerUp(const std::string& name) {
        return &templates.Register(name, [](engine::GameObject& root) { root.AddComponent<Kind>(); });
    }
};

}  // namespace

TEST_F(Catalogue, EachKindHasItsNameNumberAndPrices) {
    struct Row {
        engine::Template* powerUp;
        ConsumableType type;
        std::string_view name;
        int price, premium;
    };
    const Row rows[] = {
        {PowerUp<CoinMagnet>("Magnet"), ConsumableType::COIN_MAG, "Magnet", 750, 0},
        {PowerUp<Score2Multiplier>("x2"), ConsumableType::SCORE_MULTIPLAYER, "x2", 750, 0},
        {PowerUp<Invincibility>("Invincible"), ConsumableType::INVINCIBILITY, "Invincible", 1500, 5},
        {PowerUp<ExtraLife>("Life"), ConsumableType::EXTRALIFE, "Life", 2000, 5},
    };
    for (const Row& row : rows) {
        auto* consumable = row.powerUp->PrototypeComponent<Consumable>();
        ASSERT_NE(consumable, nullptr);
        EXPECT_EQ(consumable->GetConsumableType(), row.type);
        EXPECT_EQ(static_cast<int>(consumable->GetConsumableType()), static_cast<int>(row.type));
        EXPECT_EQ(consumable->GetConsumableName(), row.name);
        EXPECT_EQ(consumable->GetPrice(), row.price) << row.name;
        EXPECT_EQ(consumable->GetPremiumCost(), row.premium) << row.name;
        EXPECT_TRUE(consumable->canBeSpawned);
        EXPECT_TRUE(consumable->active());
    }
}

// Takes the numbers 0 to 5 to their names and back. Reading a name is exact: lower case, or a
// digit in place of a name, gives nullopt. A number outside the range, here 9, has an empty name.
TEST_F(Catalogue, KindNamesReadBackAndUnknownNamesDoNot) {
    for (int number = 0; number <= 5; ++number) {
        auto type = static_cast<ConsumableType>(number);
        EXPECT_EQ(ConsumableTypeFromName(ConsumableTypeName(type)), type);
    }
    EXPECT_EQ(ConsumableTypeName(ConsumableType::SCORE_MULTIPLAYER), "SCORE_MULTIPLAYER");
    EXPECT_EQ(ConsumableTypeFromName("coin_mag"), std::nullopt);
    EXPECT_EQ(ConsumableTypeFromName("1"), std::nullopt);
    EXPECT_EQ(ConsumableTypeName(static_cast<ConsumableType>(9)), "");
}

TEST_F(Catalogue, LoadFindsEachKindAndAnswersNullForKindsWithoutTemplate) {
    ConsumableDatabase database;
    database.consumbales = {PowerUp<CoinMagnet>("Magnet"), PowerUp<ExtraLife>("Life")};
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG), nullptr) << "nothing before the first load";

    database.Load();
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG), database.consumbales[0]);
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::EXTRALIFE), database.consumbales[1]);
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::INVINCIBILITY), nullptr);
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::NONE), nullptr);
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::MAX_COUNT), nullptr);
}

TEST_F(Catalogue, OnlyTheFirstLoadBuildsTheLookup) {
    ConsumableDatabase first;
    first.consumbales = {PowerUp<CoinMagnet>("Magnet")};
    first.Load();
    ConsumableDatabase shop;
    shop.consumbales = {PowerUp<Invincibility>("Invincible")};
    // This second Load leaves the lookup as the first one built it: the magnet is still found and
    // the shop's Invincibility stays unknown.
    shop.Load();
    EXPECT_NE(ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG), nullptr);
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::INVINCIBILITY), nullptr);
}

TEST_F(Catalogue, ASecondTemplateOfAKindOrOneWithoutPowerUpIsLeftOutWithAnError) {
    CapturedLog log;
    ConsumableDatabase database;
    // The first magnet in list order keeps the kind and the second is reported. Rock has an empty
    // builder, so its prototype has no Consumable to read a kind from.
    database.consumbales = {PowerUp<CoinMagnet>("Magnet"), PowerUp<CoinMagnet>("Magnet2"),
                            &templates.Register("Rock", [](engine::GameObject&) {})};
    database.Load();
    EXPECT_EQ(ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG), database.consumbales[0]);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"Magnet2\" is a second one of kind COIN_MAG"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"Rock\" has no power-up"));
}
