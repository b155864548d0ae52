/*
 * Gives the shop tests a player store held in memory and a gtest fixture that runs the main scene
 * headless with the shop loaded over it. SetUp signs in a profile against the store and then
 * builds the game; a test changes Data() and calls OpenShop(), so the rows are built from the
 * balances and ownership it chose. The helpers address rows by object path below the shop's body
 * and run one frame after a click or tab change. A purchase can then be checked in the profile,
 * the store's save count and the pending analytics events.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/async/Task.h"
#include "engine/core/Random.h"
#include "engine/harness/HeadlessGame.h"
#include "game/PlayerData/ICloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "game/UI/Shop/MyShopAccessories.h"
#include "game/UI/Shop/ShopItemList.h"
#include "game/UI/Shop/ShopUI.h"
#include "game/scenes/MainScene.h"
#include "game/scenes/ShopScene.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/PlatformServices.h"

// The player's storage in memory; every save lands at once and is counted.
class MemoryCloud : public game::ICloudSave {
public:
    std::map<std::string, std::string> stored;
    int saves = 0;

    // Merges into what is stored, so a key missing from items keeps its old value. The counter
    // goes up once per call, however many keys are saved.
    engine::Task<void> SaveAsync(std::map<std::string, std::string> items) override {
        ++saves;
        for (auto& [key, value] : items) stored[key] = value;
        co_return;
    }
    // A key that was never stored is left out of the answer, so the first load of a new player
    // gets an empty map.
    engine::Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) override {
        std::map<std::string, std::string> answer;
        for (const auto& key : keys)
            if (auto it = stored.find(key); it != stored.end()) answer[key] = it->second;
        co_return answer;
    }
    std::string AccountId() const override { return "shopper"; }
};

// The game scene with its hero, the shop loaded over it, and a signed-in player whose
// purchases are reported to an analytics client of the test's own (it sends nothing).
struct ShopFixture : ::testing::Test {
    static constexpr const char* k_Body = "ShopCanvas/Panel/Body/";

    platform::PlatformServices services;
    // Takes services in its initialiser, so it must stay declared after it.
    platform::AnalyticsService analytics{services};
    std::shared_ptr<MemoryCloud> cloud = std::make_shared<MemoryCloud>();
    std::unique_ptr<engine::HeadlessGame> game;

    void SetUp() override {
        engine::Random::InitState(7);
        // The profile is static and outlives a fixture, so an earlier one is dropped before the
        // new store is set and Create() reads from it.
        game::PlayerData::SignOut();
        game::PlayerData::UseCloudSave(cloud);
        engine::WaitFor(game::PlayerData::Create());
        // A returning player, whose name is taken care of: no name entry over the loadout.
        game::PlayerData::instance()->gameData.inputNameDone = true;
        game = std::make_unique<engine::HeadlessGame>();
        game->SetBuildList({game::scenes::MainScene::Recipe({nullptr, nullptr, 4, false}), game::scenes::ShopScene::Recipe(&analytics)});
        ASSERT_TRUE(game->LoadScene("Main"));
        game->Frames(2);
    }
    void TearDown() override {
        // The game goes first, so its scenes are taken down while the profile still exists.
        game.reset();
        game::PlayerData::SignOut();
        game::PlayerData::UseCloudSave(nullptr);
    }

    static game::GameData& Data() { return game::PlayerData::instance()->gameData; }

    void OpenShop() {
        ASSERT_TRUE(game->world().LoadSceneNow(game::ShopUI::k_SceneName, engine::LoadSceneMode::Additive));
        game->Frames(2);
    }
    game::ShopUI& Shop() const { return *game->Get<game::ShopUI>("ShopCanvas/Panel"); }
    void OpenTab(const std::string& tab) {
        ASSERT_TRUE(game->ClickButton("ShopCanvas/Panel/Tabs/" + tab)) << tab;
        game->Frames(1);
    }

    // For example, "PowerupList", "Magnet" and "BuyButton" give
    // "ShopCanvas/Panel/Body/PowerupList/Magnet/BuyButton".
    std::string Path(const std::string& list, const std::string& row, const std::string& part = {}) const {
        return k_Body + list + "/" + row + (part.empty() ? "" : "/" + part);
    }
    // Null when the row is missing or already destroyed. Look the row up again after a purchase
    // that rebuilds its list.
    game::ShopItemListItem* Row(const std::string& list, const std::string& row) const {
        engine::GameObject* object = game->Find(Path(list, row));
        return object && !object->isDestroyed() ? object->GetComponent<game::ShopItemListItem>() : nullptr;
    }
    // The result says whether the click reached the button, not whether anything was bought. The
    // frame runs in both cases.
    bool Click(const std::string& list, const std::string& row, const std::string& button) {
        const bool reached = static_cast<bool>(game->ClickButton(Path(list, row, button)));
        game->Frames(1);
        return reached;
    }

    // The events waiting in the test's analytics client with that name.
    std::vector<nlohmann::json> Events(const std::string& name) const {
        // The events are read, not taken out, so counts add up over the purchases of one test.
        std::vector<nlohmann::json> found;
        for (const auto& event : analytics.pendingEvents())
            if (event.value("name", "") == name) found.push_back(event["params"]);
        return found;
    }
};
