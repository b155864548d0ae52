/*
 * Sets up and takes down everything an ads test needs: a local server, a device folder, the
 * platform ad clients and a headless game. SetUp readies the device, network and services before
 * creating the game; a test then loads a scene, whose builder fills the raw pointers to
 * components. From there it steps frames until answers arrive, and steers or inspects the server
 * through the admin calls. Device settings, time, the audio listener and the consent flag are
 * process-wide, so they are put back around each test.
 */
#pragma once

// The headless game with the ads clients, on one simulated device whose ad SDKs talk to a
// real server on loopback. The device's stored settings live in a folder of their own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/async/MainThreadQueue.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "game/Ads/ADManager.h"
#include "game/Ads/AdConsentController.h"
#include "game/Ads/AdsManager.h"
#include "game/GameManager/GameManager.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/ConsentInformation.h"
#include "platform/ads/MobileAds.h"
#include "protocol/Routes.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/RawApi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestServer.h"

namespace ads_test {

using namespace tarnwick_test;

// A state that notes how often it was entered.
class CountingState : public game::AState {
public:
    // Empty until the scene builder sets it after adding the component, so GetName() returns an
    // empty string before that.
    std::string name;
    int entered = 0;
    void Enter(game::AState*) override { ++entered; }
    void Exit(game::AState*) override {}
    void Tick() override {}
    std::string GetName() const override { return name; }
};

// Members are built in this order and destroyed in reverse. The server must come before `admin`,
// which takes its URL, and `services` before the clients constructed from it.
struct AdsFixture : ::testing::Test {
    TestServer server;
    TempFolder deviceFolder;
    platform::PlatformServices services;
    platform::MobileAds sdk{services};
    platform::AdNetwork network{services};
    platform::ConsentInformation consent{services};
    RawApi admin{server.url()};
    std::unique_ptr<engine::HeadlessGame> game;
    // These pointers refer to components in the game's world. They are null until LoadGameScene's
    // builder runs and must not be used after the game is reset.
    game::AdsManager* ads = nullptr;
    game::ADManager* secondNetwork = nullptr;
    CountingState* loadout = nullptr;
    CountingState* run = nullptr;

    void SetUp() override {
        engine::Device::Instance().Configure(deviceFolder.Path());
        // Forces the network on before the services are initialized, since that call goes to the
        // server.
        engine::Device::Instance().Network().SetOverride(true);
        Await(services.InitializeAsync({server.url(), deviceFolder.Path() / "services"}));
        engine::Time::Reset();
        engine::AudioListener::Reset();
        // A value left by an earlier test would look like an SDK start that had already been made.
        game::AdConsentController::_isInitialized.reset();
        game = std::make_unique<engine::HeadlessGame>();
    }

    void TearDown() override {
        // The game goes first, while the services, clients and server it uses still exist.
        game.reset();
        engine::Time::Reset();
        engine::AudioListener::Reset();
        // Answers still on their way land now (and find their ads and listeners gone), so
        // that no request outlives the test.
        tarnwick_test::LetAnswersLand();
        // Lifts the forced network state, so that a test that went offline does not leave the
        // device that way.
        engine::Device::Instance().Network().SetOverride(std::nullopt);
        engine::Device::Instance().Shutdown();
    }

    // Sets how often the server fills requests, for an ad unit, or for a placement of one game
    // when `gameId` is given. A failed ASSERT ends only this helper, not the test.
    void SetFill(const std::string& unit, double rate, const std::string& gameId = "") {
        const std::string target = gameId.empty() ? protocol::routes::AdminAdUnitFill(unit)
                                                  : protocol::routes::AdminAdPlacementFill(gameId, unit);
        ASSERT_EQ(admin.Call("PUT", target, nlohmann::json{{"fillRate", rate}}.dump(), k_AdminToken).status, 200);
    }
    // Requests the server took for a unit ("unit/ID") or a placement ("game/GAME/ID").
    long Requests(const std::string& key) {
        RawAnswer answer = admin.Call("GET", protocol::routes::k_AdminAds, "", k_AdminToken);
        const auto& counts = answer.json["counts"];
        // A key the server has not counted is absent and reads as 0. The check must come first,
        // because operator[] on a const JSON object may not be used with a missing key.
        return counts.contains(key) ? counts[key]["requests"].get<long>() : 0;
    }

    // The game scene: the three states under a state machine, and the ads clients.
    void LoadGameScene(bool withSecondNetwork = true) {
        game->SetBuildList({{"Main", [this, withSecondNetwork](engine::Scene& scene) {
                                 engine::World& world = scene.world();
                                 auto& states = world.CreateObject("States");
                                 // The states are components of one object, told apart by name
                                 // alone.
                                 auto make = [&](const char* name) {
                                     auto& state = states.AddComponent<CountingState>();
                                     state.name = name;
                                     return &state;
                                 };
                                 loadout = make("Loadout");
                                 run = make("Game");
                                 CountingState* over = make("GameOver");
                                 auto& manager = world.CreateObject("GameManager").AddComponent<game::GameManager>();
                                 manager.states = {loadout, run, over};
                                 auto& adsObject = world.CreateObject("Ads");
                                 ads = &adsObject.AddComponent<game::AdsManager>();
                                 // The client and ids are assigned after AddComponent returns, so
                                 // nothing that runs inside that call can rely on them.
                                 ads->sdk = &sdk;
                                 ads->bannerId = "tarnwick-banner";
                                 ads->interId = "tarnwick-interstitial";
                                 ads->rewardedId = "tarnwick-rewarded";
                                 // Without the second network `secondNetwork` keeps its earlier
                                 // value, null in a new fixture, so such tests must not follow it.
                                 if (withSecondNetwork) {
                                     secondNetwork = &adsObject.AddComponent<game::ADManager>();
                                     secondNetwork->network = &network;
                                     secondNetwork->gameID = "tarnwick-house-network";
                                 }
                             }}});
        ASSERT_TRUE(game->LoadScene("Main"));
        // Lets the new scene step once before the test's own actions.
        game->Frames(1);
    }

    // Frames until `done` holds, giving the loopback answers real time to come in.
    template <class Done>
    bool Until(Done done, int maxFrames = 3000) { return tarnwick_test::FramesUntil(*game, done, maxFrames); }

    // Finds the ad by its object path in the scene, the same path CloseAd clicks, so the two must
    // change together.
    bool AdShowing() const { return game->Find("FullScreenAd/Card") != nullptr; }
    engine::Result<void> CloseAd() { return game->ClickButton("FullScreenAd/Card/Close"); }
    // The ad object may not exist yet, or may exist and be unable to show, so both are checked.
    // `ads` itself is not, so LoadGameScene must have run first.
    bool RewardedReady() { return ads->rewardedAd && ads->rewardedAd->CanShowAd(); }
    bool InterstitialReady() { return ads->interstitialAd && ads->interstitialAd->CanShowAd(); }
};

}  // namespace ads_test
