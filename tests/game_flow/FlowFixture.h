#pragma once

// The game scene "Main" in a headless game, on one simulated device signed in to a real server
// on loopback: the player's profile loaded from the cloud, the ads clients, the run's events
// going to the server's analytics.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/async/MainThreadQueue.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "game/Ads/AdsManager.h"
#include "game/Characters/CharacterInputController.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/GameState.h"
#include "game/GameManager/LoadoutState.h"
#include "game/GameManager/PlatformAnalytics.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Tracks/ProfileRunServices.h"
#include "game/Tracks/TrackManager.h"
#include "game/scenes/MainScene.h"
#include "platform/ads/MobileAds.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/AuthenticationService.h"
#include "platform/services/CloudSaveService.h"
#include "platform/services/PlatformServices.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/RawApi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestServer.h"

namespace flow_test {

using namespace tarnwick_test;

struct FlowFixture : ::testing::Test {
    // `serverTweak` sets up the server before it starts (boards that check scores).
    explicit FlowFixture(const TestServer::Tweak& serverTweak = {}) : server(serverTweak) {}

    TestServer server;
    TempFolder deviceFolder;
    RawApi admin{server.url()};
    std::unique_ptr<platform::MobileAds> sdk;
    std::shared_ptr<game::IAnalytics> analytics;
    std::shared_ptr<game::ProfileRunServices> services;
    std::unique_ptr<engine::HeadlessGame> game;
    int seed = 1;

    void SetUp() override {
        engine::Device::Instance().Configure(deviceFolder.Path());
        engine::Device::Instance().Network().SetOverride(true);
        platform::PlatformServices& platformServices = platform::PlatformServices::Instance();
        Await(platformServices.InitializeAsync({server.url(), deviceFolder.Path() / "services"}));
        game::PlayerData::UseCloudSave(
            std::make_shared<game::PlatformCloudSave>(platform::CloudSaveService::Instance(), platformServices));
        Await(platform::AuthenticationService::Instance().SignUpWithUsernamePasswordAsync(
            "runner_" + std::to_string(++s_Players), "Runner.Pass1"));
        Await(game::PlayerData::Create());
        // A returning player, whose name is taken care of: no name entry over the loadout.
        game::PlayerData::instance()->gameData.inputNameDone = true;
        sdk = std::make_unique<platform::MobileAds>(platformServices);
        analytics = std::make_shared<game::PlatformAnalytics>(platform::AnalyticsService::Instance());
        services = std::make_shared<game::ProfileRunServices>(analytics.get());
        engine::Time::Reset();
        engine::AudioListener::Reset();
        game::GameState::songChanged = false;
    }

    void TearDown() override {
        game.reset();
        engine::Time::Reset();
        engine::AudioListener::Reset();
        tarnwick_test::LetAnswersLand();
        if (game::PlayerData* profile = game::PlayerData::instance()) Await(profile->WaitForSaves());
        // This test's events go to this test's server, not to the next one's.
        Await(platform::AnalyticsService::Instance().FlushAsync());
        game::PlayerData::SignOut();
        engine::Device::Instance().Network().SetOverride(std::nullopt);
        engine::Device::Instance().Shutdown();
    }

    // The game scene as the game builds it, with the ads clients beside it.
    void LoadMain(bool online = false) {
        game = std::make_unique<engine::HeadlessGame>();
        engine::SceneRecipe main = game::scenes::MainScene::Recipe({services, analytics, seed, online});
        game->SetBuildList({{main.name, [this, build = main.build](engine::Scene& scene) {
                                 build(scene);
                                 auto& ads = scene.world().CreateObject("Ads").AddComponent<game::AdsManager>();
                                 ads.sdk = sdk.get();
                                 ads.bannerId = "tarnwick-banner";
                                 ads.interId = "tarnwick-interstitial";
                                 ads.rewardedId = "tarnwick-rewarded";
                             }}});
        ASSERT_TRUE(game->LoadScene("Main"));
        game->Frames(1);
    }

    // Loads the scene and starts a run the way a player does, from the loadout when it is up.
    void StartRun() {
        LoadMain();
        if (Top() == "Loadout") PressRun();
        ASSERT_EQ(Top(), "Game");
        ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600)) << "the countdown ends and the run starts";
    }
    void PressRun() {
        auto* loadout = dynamic_cast<game::LoadoutState*>(manager().topState());
        ASSERT_NE(loadout, nullptr);
        // Straight into the run: the interstitial between runs is the ads' own business.
        if (ads()) ads()->doneFirstTIme = false;
        ASSERT_TRUE(Until([&] { return loadout->runButton->isInteractable(); }, 600)) << "the hero is on its stand";
        engine::Result<void> clicked = game->ClickButton(loadout->runButton->gameObject().Path());
        ASSERT_TRUE(clicked) << clicked.error();
        ASSERT_EQ(Top(), "Game") << "the run button starts the run";
    }

    game::AdsManager* ads() { return game::AdsManager::Instance(); }
    game::GameManager& manager() { return *game::GameManager::instance(); }
    std::string Top() {
        game::AState* top = game::GameManager::instance() ? manager().topState() : nullptr;
        return top ? top->GetName() : "";
    }
    game::GameState& run() { return *dynamic_cast<game::GameState*>(manager().FindState("Game")); }
    game::TrackManager& track() { return *run().trackManager; }
    game::CharacterInputController& runner() { return *track().characterController; }
    game::GameData& profile() { return game::PlayerData::instance()->gameData; }
    std::string Text(const char* path) { return game->TextOf(std::string("RunCanvas/") + path).value_or("?"); }
    bool Shown(const char* path) { return game->IsActive(std::string("RunCanvas/") + path); }
    static constexpr const char* k_Popup = "GameOverPopup/Card/";
    engine::Result<void> Press(const std::string& button) { return game->ClickButton("RunCanvas/" + button); }

    // Left alone in the middle lane, the runner runs into the first obstacles.
    void RunUntilDeath() {
        for (int frame = 0; frame < 60 * 120 && runner().currentLife() > 0; ++frame) game->Frames(1);
        ASSERT_LE(runner().currentLife(), 0) << "two minutes without dying";
    }
    // Dies and waits out the two seconds until the second chance is offered.
    void DieAndWaitForThePopup() {
        RunUntilDeath();
        game->Frames(1);
        ASSERT_TRUE(run().isFinished());
        ASSERT_FALSE(Shown("GameOverPopup"));
        game->Seconds(2.1);
        ASSERT_TRUE(Shown("GameOverPopup"));
    }

    template <class Done>
    bool Until(Done done, int maxFrames = 3000) { return tarnwick_test::FramesUntil(*game, done, maxFrames); }

    // How many events of a name the server's analytics took.
    int Events(const std::string& name) {
        Await(platform::AnalyticsService::Instance().FlushAsync());
        RawAnswer answer = admin.Call("GET", "/v1/admin/stats", "", k_AdminToken);
        const auto& counts = answer.json["analyticsByName"];
        return counts.contains(name) ? counts[name].get<int>() : 0;
    }

private:
    static inline int s_Players = 0;
};

}  // namespace flow_test
