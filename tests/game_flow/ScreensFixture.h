/*
 * Puts the screens together in code, over services that outlive them. SetUp signs a test device in
 * at the server and loads its profile, StartGame registers a "Main" scene whose builder wires the
 * screens to that device, and the helpers then run frames or read back what happened. StartGame
 * has to come before any helper that touches the game, the run or the state machine. The screen
 * structs, handles and state pointer are filled while "Main" is built, so they belong to the
 * current game only, while the server, device, ad SDK and run services stay for the whole test.
 */
#pragma once

// The loadout, results and missions screens in a headless game scene whose player is signed
// in at a real server on loopback: the run's world, the boards, the ads client, the state
// machine with a stand-in for the run state, and a "shop" scene that can be laid over it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/async/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "game/Ads/AdsManager.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/GameManager/GameManager.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/GameOverScreen.h"
#include "game/scenes/LeaderboardScreens.h"
#include "game/scenes/LoadoutScreen.h"
#include "game/scenes/MissionScreens.h"
#include "game/scenes/RunWorld.h"
#include "platform/ads/MobileAds.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDevice.h"

namespace flow_screens_test {

using namespace tarnwick_test;

// `inline` gives the test files that include this header one shared definition of each name.
inline const std::string k_MainBoard = "Tarnwick";
inline const std::string k_WeeklyBoard = "Weekly_Leaderboard";
inline const std::string k_DiamondBoard = "Diamonds_Leaderboard";

// Stands in for the run: notes who entered it.
class RunStandIn : public game::AState {
public:
    // A count and not a flag, so a test can tell a second start of the run from the first.
    int entered = 0;
    void Enter(game::AState*) override { ++entered; }
    void Exit(game::AState*) override {}
    void Tick() override {}
    // The manager finds states by name, so a switch to "Game" lands here and no real run state is
    // needed.
    std::string GetName() const override { return "Game"; }
};

// Every event the states report.
class RecordingAnalytics : public game::IAnalytics {
public:
    // Only game-over and item events are kept; custom, start and level-up events are dropped by
    // the empty overrides.
    std::vector<game::AnalyticsParameters> gameOvers;
    std::vector<game::ItemTransaction> items;
    void CustomEvent(const std::string&, const game::AnalyticsParameters&) override {}
    void GameStarted(const game::AnalyticsParameters&) override {}
    void LevelUp(int, const game::AnalyticsParameters&) override {}
    void GameOver(const game::AnalyticsParameters& parameters) override { gameOvers.push_back(parameters); }
    void ItemAcquired(const game::ItemTransaction& item) override { items.push_back(item); }
};

struct ScreensFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the device declared below goes before the server
    // it talks to.
    TestServer server;
    TempFolder phoneFolder;
    std::unique_ptr<TestDevice> me;
    std::unique_ptr<platform::MobileAds> sdk;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<game::LocalRunServices> runServices = std::make_shared<game::LocalRunServices>();
    // Null until StartGame. Its world holds raw pointers to the SDK and the run services above, so
    // it must be gone before they are.
    std::unique_ptr<engine::HeadlessGame> game;

    game::scenes::RunWorld run;
    game::scenes::LeaderboardScreens boards;
    game::scenes::MissionScreens missions;
    game::scenes::LoadoutScreen loadout;
    game::scenes::GameOverScreen results;
    engine::Handle<game::GameManager> manager;
    engine::Handle<game::AdsManager> ads;
    // Owned by the world; valid only while the game that built it lives.
    RunStandIn* runState = nullptr;
    // Goes up each time the "shop" scene is built, which is all that scene does.
    int shopLoads = 0;

    // Device, profile and clock are process-wide, so each test sets them afresh before the first
    // sign-in.
    void SetUp() override {
        engine::Device::Instance().Configure(phoneFolder.Path());
        engine::Device::Instance().Network().SetOverride(true);
        game::PlayerData::SignOut();
        engine::Time::Reset();
        me = std::make_unique<TestDevice>(server.url());
        me->SignUp("runner_flow");
        sdk = std::make_unique<platform::MobileAds>(me->services);
        // The cloud save is plugged in before Create, and Create is waited for, because Profile()
        // reads the instance on the next line.
        game::PlayerData::UseCloudSave(std::make_shared<game::PlatformCloudSave>(me->cloud, me->services));
        engine::WaitFor(game::PlayerData::Create());
        game::GameData& data = Profile();
        data.inputNameDone = true;  // no name entry over the screens
        // Keeps the name the server answered with, which need not be the one asked for.
        data.previousName = Await(me->auth.UpdatePlayerNameAsync("Flow"));
    }

    void TearDown() override {
        // The order matters: the game goes first so that nothing starts new work, then answers
        // under way land and saves finish, and only then is the profile signed out.
        game.reset();
        LetAnswersLand();
        if (game::PlayerData::instance()) engine::WaitFor(game::PlayerData::instance()->WaitForSaves());
        game::PlayerData::SignOut();
        // The cloud save is held statically and was built from this test's device, so it is
        // unhooked before the device is destroyed.
        game::PlayerData::UseCloudSave(nullptr);
        game::ConsumableDatabase::Unload();
        engine::Device::Instance().Network().SetOverride(std::nullopt);
        engine::Device::Instance().Shutdown();
        engine::Time::Reset();
    }

    // Needs a loaded profile: the instance is dereferenced unchecked, so call it only between
    // SetUp's Create and the sign-out.
    static game::GameData& Profile() { return game::PlayerData::instance()->gameData; }

    // The game scene, its first frames run: the loadout is up.
    void StartGame(bool doneFirstTime = false) {
        game.reset();  // one world at a time
        game = std::make_unique<engine::HeadlessGame>();
        // The builders run when a scene is loaded, not here. `doneFirstTime` is captured by value
        // because the list outlives this call.
        game->SetBuildList({{"Main",
                             [this, doneFirstTime](engine::Scene& scene) {
                                 engine::World& world = scene.world();
                                 auto content = game::content::ContentLibrary::Instance().Ensure(world);
                                 // A failed assertion here returns from the builder only, not from
                                 // StartGame.
                                 ASSERT_TRUE(content.ok()) << content.error();
                                 // The run world, boards and missions come first, since the
                                 // loadout and results screens are built from them.
                                 run = game::scenes::RunWorldBuilder::Build(world, *content.value(), runServices.get());
                                 boards = game::scenes::LeaderboardScreens::Build(world, {&me->boards, &me->auth});
                                 missions = game::scenes::MissionScreens::Build(world);
                                 loadout = game::scenes::LoadoutScreen::Build(world, run, *content.value(), boards,
                                                                              missions);
                                 results = game::scenes::GameOverScreen::Build(world, run, boards, missions);
                                 auto& adsObject = world.CreateObject("Ads");
                                 auto& client = adsObject.AddComponent<game::AdsManager>();
                                 // A borrowed pointer: the fixture keeps the SDK, so it carries
                                 // over from one StartGame to the next.
                                 client.sdk = sdk.get();
                                 client.interId = "tarnwick-interstitial";
                                 client.doneFirstTIme = doneFirstTime;
                                 ads = &client;
                                 runState = &world.CreateObject("RunState").AddComponent<RunStandIn>();
                                 auto& machine = world.CreateObject("GameManager").AddComponent<game::GameManager>();
                                 // The manager enters the first state in this list when it is
                                 // enabled, so the loadout has to lead.
                                 machine.states = {loadout.state, runState, results.state};
                                 machine.m_ConsumableDatabase = content.value()->consumables.get();
                                 machine.analytics = analytics;
                                 manager = &machine;
                             }},
                            {"shop", [this](engine::Scene&) { ++shopLoads; }}});
        ASSERT_TRUE(game->LoadScene("Main"));
        game->Frames(2);
    }

    // An empty string stands for no manager or an empty stack, so tests can compare names without
    // a null check.
    std::string Top() const {
        const game::AState* top = manager ? manager->topState() : nullptr;
        return top ? top->GetName() : "";
    }

    // Frames until `done` holds, the loopback answers given real time to land.
    template <class Done>
    bool Until(Done done, int maxFrames = 3000) {
        // The frame limit turns a condition that never comes true into a failed assertion at the
        // caller instead of a hang.
        return FramesUntil(*game, done, maxFrames);
    }

    // A short stretch of a real run, so that the score is the track's own.
    void PlaySomeRun(double seconds = 6.0) {
        // The seed is fixed before Begin so that the track does not vary from one test run to the
        // next.
        run.trackManager->SetTrackSeed(7);
        run.trackManager->SetRerun(false);
        run.trackManager->Begin();
        game->Seconds(seconds);
        // Stops the runner so that the score a test reads afterwards stays put.
        run.trackManager->StopMove();
    }

    // The results screen after the run, its entry routine run to its end.
    void EnterResults() {
        manager->SwitchState("GameOver");
        ASSERT_TRUE(Until([&] { return results.state->isEntryDone(); })) << "the results did not finish entering";
    }

    int Score() const { return run.trackManager->score().Get(); }

    // Asks the server directly and not the screen. Only a LeaderboardException becomes nullopt;
    // any other exception reaches the test.
    std::optional<platform::LeaderboardEntry> OwnEntry(const std::string& board) {
        auto task = me->boards.GetPlayerScoreAsync(board);
        try {
            return engine::WaitFor(task, std::chrono::seconds(20));
        } catch (const platform::LeaderboardException&) {
            return std::nullopt;
        }
    }

    bool LogHas(const std::string& line) const { return game->log().Contains(line); }
};

}  // namespace flow_screens_test
