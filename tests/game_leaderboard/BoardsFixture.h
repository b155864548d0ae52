#pragma once

// The game's leaderboard screens in a headless game whose player is signed in at a real
// server on loopback, beside other players who posted from their own phones.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/async/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "game/scenes/LeaderboardScreens.h"
#include "tests/support/RawApi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDevice.h"

namespace tarnwick_test {

inline const std::string k_MainBoard = "Tarnwick";
inline const std::string k_WeeklyBoard = "Weekly_Leaderboard";
inline const std::string k_DiamondBoard = "Diamonds_Leaderboard";

struct BoardsFixture : ::testing::Test {
    using Tweak = std::function<void(game::scenes::LeaderboardScreens&)>;

    // `serverTweak` sets up the server before it starts (a fixture's own boards).
    explicit BoardsFixture(const TestServer::Tweak& serverTweak = {}) : server(serverTweak) {}

    TestServer server;
    TempFolder phoneFolder;
    std::vector<std::unique_ptr<TestDevice>> phones;  // everyone's, this game's player's included
    TestDevice* me = nullptr;
    std::string myName;  // the display name as the service stored it
    std::unique_ptr<engine::HeadlessGame> game;
    game::scenes::LeaderboardScreens screens;

    void SetUp() override {
        engine::Device::Instance().Configure(phoneFolder.Path());
        engine::Device::Instance().Network().SetOverride(true);
        game::PlayerData::SignOut();
        engine::Time::SetTimeScale(1.0f);
    }
    void TearDown() override {
        game.reset();
        // Answers to what the game left in flight still arrive and end their tasks (which find
        // their components gone), so nothing is left suspended when the test ends.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until)
            engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(20));
        if (game::PlayerData::instance()) engine::WaitFor(game::PlayerData::instance()->WaitForSaves());
        game::PlayerData::SignOut();
        game::PlayerData::UseCloudSave(nullptr);
        engine::Device::Instance().Shutdown();
        engine::Time::SetTimeScale(1.0f);
    }

    // A player on a phone of their own, with a display name and scores on the three boards
    // (a negative score posts nothing). Returns the name the service stored.
    std::string OtherPlayer(const std::string& name, double main, double weekly = -1, double diamonds = -1) {
        TestDevice& phone = NewPhone(name);
        std::string stored = Await(phone.auth.UpdatePlayerNameAsync(name));
        const platform::LeaderboardsService::Metadata contact{{"Email", name + "@example.com"}, {"Instagram", name}};
        if (main >= 0) Await(phone.boards.AddPlayerScoreAsync(k_MainBoard, main, contact));
        if (weekly >= 0) Await(phone.boards.AddPlayerScoreAsync(k_WeeklyBoard, weekly, contact));
        if (diamonds >= 0) Await(phone.boards.AddPlayerScoreAsync(k_DiamondBoard, diamonds, contact));
        return stored;
    }

    // This game's player: signed up, the profile loaded, and, when `named`, a display name
    // entered earlier (as the name entry leaves the profile).
    void SignInMe(const std::string& name, bool named = true) {
        me = &NewPhone(name);
        game::PlayerData::SignOut();
        game::PlayerData::UseCloudSave(std::make_shared<game::PlatformCloudSave>(me->cloud, me->services));
        engine::WaitFor(game::PlayerData::Create());
        game::GameData& profile = game::PlayerData::instance()->gameData;
        profile.email = name + "@example.com";
        profile.instagram = name + "_runs";
        if (named) {
            myName = Await(me->auth.UpdatePlayerNameAsync(name));
            profile.previousName = myName;
            profile.inputNameDone = true;
        }
    }

    // The game scene with the screens, its first frame run (the client starts and loads).
    void StartGame(const Tweak& tweak = {}) {
        game.reset();
        game = std::make_unique<engine::HeadlessGame>();
        game->SetBuildList({{"Main", [this, tweak](engine::Scene& scene) {
                                 screens = game::scenes::LeaderboardScreens::Build(scene.world(), {&me->boards, &me->auth});
                                 if (tweak) tweak(screens);
                             }}});
        ASSERT_TRUE(game->LoadScene("Main"));
        game->Frames(1);
    }

    game::LeaderboardManager& Client() { return *screens.client; }

    // Frames until `done` holds (or 20 s of real time pass).
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            game->Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    template <class T>
    T Drive(engine::Task<T> task) {
        EXPECT_TRUE(RunUntil([&] { return task.isDone(); })) << "the task did not finish";
        return task.Get();
    }

    // The screen's rows as shown: "position name score" for each active row.
    static std::vector<std::string> ShownRows(const game::Leaderboard& board) {
        std::vector<std::string> rows;
        for (const auto& child : board.entriesRoot->children()) {
            if (!child->activeSelf()) continue;
            const auto* row = child->GetComponent<game::HighscoreUI>();
            rows.push_back(row->number->text + " " + row->playerName->text + " " + row->score->text);
        }
        return rows;
    }
    static bool IsLoading(const game::Leaderboard& board) {
        return board.loadingText->gameObject().parent()->activeSelf();
    }
    // Opens a board screen and waits until its loading panel is gone.
    void OpenAndLoad(game::Leaderboard& board) {
        Drive(board.Load());
        EXPECT_FALSE(IsLoading(board)) << board.loadingText->text;
    }

    void ResetBoard(const std::string& board) {
        RawApi raw(server.url());
        ASSERT_EQ(raw.Call("POST", "/v1/admin/leaderboards/" + board + "/reset", "", k_AdminToken).status, 200);
    }

    // What the service holds as this player's own entry on a board.
    std::optional<platform::LeaderboardEntry> OwnEntry(TestDevice& phone, const std::string& board) {
        auto task = phone.boards.GetPlayerScoreAsync(board);
        try {
            return engine::WaitFor(task, std::chrono::seconds(20));
        } catch (const platform::LeaderboardException&) {
            return std::nullopt;
        }
    }

private:
    TestDevice& NewPhone(const std::string& name) {
        phones.push_back(std::make_unique<TestDevice>(server.url()));
        phones.back()->SignUp("user_" + name + std::to_string(phones.size()));
        return *phones.back();
    }
};

}  // namespace tarnwick_test
