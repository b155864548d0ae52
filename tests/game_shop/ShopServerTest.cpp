// Purchases reach the player's storage at the real game server and come back with the
// profile on the next start.

#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/harness/HeadlessGame.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "game/UI/Shop/ShopUI.h"
#include "game/scenes/MainScene.h"
#include "game/scenes/ShopScene.h"
#include "tests/support/TestDevice.h"

using namespace game;
using namespace tarnwick_test;

TEST(ShopServer, APowerUpAndAnAccessoryBoughtSurviveALoadOfTheProfileFromTheServer) {
    engine::Random::InitState(11);
    PlayerData::SignOut();
    TestServer server;
    TestDevice device(server.url());
    Await(device.auth.SignUpWithUsernamePasswordAsync("shopper", "Runner_Pass4"));
    PlayerData::UseCloudSave(std::make_shared<PlatformCloudSave>(device.cloud, device.services));
    // Create() reads through the store set just before it, so the sign-up and UseCloudSave have to
    // come first.
    Await(PlayerData::Create());
    ASSERT_TRUE(PlayerData::instance()->isSynced());
    const int coins = PlayerData::instance()->gameData.coins;
    {
        // The game lives only in this block, so it is gone before the profile is dropped and made
        // again below.
        engine::HeadlessGame game;
        game.SetBuildList({scenes::MainScene::Recipe({nullptr, nullptr, 4, false}), scenes::ShopScene::Recipe(&device.analytics)});
        ASSERT_TRUE(game.LoadScene("Main"));
        game.Frames(2);
        ASSERT_TRUE(game.world().LoadSceneNow(ShopUI::k_SceneName, engine::LoadSceneMode::Additive));
        game.Frames(2);
        ASSERT_TRUE(game.ClickButton("ShopCanvas/Panel/Body/PowerupList/Magnet/BuyButton"));
        ASSERT_TRUE(game.ClickButton("ShopCanvas/Panel/Tabs/AccessoriesTab"));
        ASSERT_TRUE(game.ClickButton("ShopCanvas/Panel/Body/Accessories/HeadAccessories/Cap/BuyButton"));
        // Buying does not put the cap on; this second click does, and it is what sets
        // usedHeadAccessory.
        ASSERT_TRUE(game.ClickButton("ShopCanvas/Panel/Body/Accessories/HeadAccessories/Cap/SelectButton"));
        game.Frames(1);
        // Waits until the purchases have been saved, as the profile is signed out next and must
        // then come back from the server alone.
        Await(PlayerData::instance()->WaitForSaves());
    }
    // What the analytics client sends, the server takes.
    Await(device.analytics.FlushAsync());

    // A new start: the profile is made again and read back from the server.
    PlayerData::SignOut();
    Await(PlayerData::Create());
    ASSERT_TRUE(PlayerData::instance()->isSynced());
    const GameData& loaded = PlayerData::instance()->gameData;
    // The magnet costs 750 and the cap 300, so 1050 coins are gone from the starting balance.
    EXPECT_EQ(loaded.coins, coins - 750 - 300);
    EXPECT_EQ(loaded.consumables.at(ConsumableType::COIN_MAG), 1);
    EXPECT_EQ(loaded.characterHeadAccessories, std::vector<std::string>{"Cap"});
    // The position of the cap among the head accessories; -1 would mean that none is worn.
    EXPECT_EQ(loaded.usedHeadAccessory, 0);

    // The server and the device are locals of this test, so pending saves finish and the store is
    // let go before they are destroyed.
    Await(PlayerData::instance()->WaitForSaves());
    PlayerData::SignOut();
    PlayerData::UseCloudSave(nullptr);
}
