#pragma once

// The start screen of the game in a headless game, on one simulated device whose services
// talk to a real server on loopback: the process's own platform layer, pointed at it.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "engine/async/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/Accounts/PlayerAuthManager.h"
#include "game/Ads/AdsManager.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "game/PlayerData/PrevDataFetch.h"
#include "game/PlayerData/PrevSaveFile.h"
#include "game/Start/MenuHandler.h"
#include "game/scenes/StartScene.h"
#include "platform/services/AuthenticationService.h"
#include "platform/services/CloudSaveService.h"
#include "platform/services/PlatformServices.h"
#include "tests/support/LoopbackAnswers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestServer.h"

namespace start_test {

using namespace tarnwick_test;

struct StartFixture : ::testing::Test {
    TestServer server;
    std::unique_ptr<TempFolder> deviceFolder;
    std::unique_ptr<engine::HeadlessGame> game;

    void SetUp() override { NewDevice(); }

    void TearDown() override {
        Quit();
        engine::Device::Instance().Network().SetOverride(std::nullopt);
        engine::Device::Instance().Shutdown();
    }

    // A fresh phone: an empty data folder, nobody signed in.
    void NewDevice() {
        Quit();
        deviceFolder = std::make_unique<TempFolder>();
        engine::Device::Instance().Configure(deviceFolder->Path());
        engine::Device::Instance().Network().SetOverride(true);
        platform::PlatformServices& services = platform::PlatformServices::Instance();
        Await(services.InitializeAsync({server.url(), deviceFolder->Path() / "services"}));
        game::PlayerData::UseCloudSave(
            std::make_shared<game::PlatformCloudSave>(platform::CloudSaveService::Instance(), services));
    }

    // The game ends: its objects go, answers in flight land, and the profile is dropped.
    void Quit() {
        game.reset();
        tarnwick_test::LetAnswersLand();
        if (game::PlayerData::instance()) engine::WaitFor(game::PlayerData::instance()->WaitForSaves());
        game::PlayerData::SignOut();
        engine::Time::SetTimeScale(1.0f);
    }

    // The game starts at the start screen; "Main" stands in for the game scene.
    void Launch() {
        game.reset();
        game = std::make_unique<engine::HeadlessGame>();
        auto empty = [](engine::Scene& scene) { scene.world().CreateObject("GameScene"); };
        game->SetBuildList({{"Consent", empty}, {"Main", empty}, game::scenes::StartScene::Recipe()});
        ASSERT_TRUE(game->LoadScene("Start"));
        game->Frames(2);
    }

    template <class Done>
    bool Until(Done done, int maxFrames = 3000) { return tarnwick_test::FramesUntil(*game, done, maxFrames); }

    game::MenuHandler& Menu() { return *game::MenuHandler::Instance(); }
    bool PanelShown() { return Menu().parentCanvas->activeSelf(); }
    std::string Scene() { return game->world().activeScene().name(); }
    bool Loaded() { return game::PlayerData::instance() && game::PlayerData::instance()->isSynced(); }
    std::string Message() { return Menu().txtMsg->text; }
    std::string StartLabel() { return game->Find("StartCanvas/StartButton/Text")->GetComponent<engine::Text>()->text; }
    bool ButtonsEnabled() { return Menu().btnLogin->interactable() && Menu().btnSignup->interactable(); }

    void Type(const std::string& username, const std::string& password) {
        Menu().txtUsername->SetText(username);
        Menu().txtPassword->SetText(password);
    }
    // Types the credentials, presses the button and waits until both buttons are back.
    void Press(const char* button, const std::string& username, const std::string& password) {
        Type(username, password);
        ASSERT_TRUE(game->ClickButton(std::string("StartCanvas/SignIn/Card/") + button));
        ASSERT_TRUE(Until([&] { return ButtonsEnabled(); }));
    }

    std::filesystem::path SaveFile() const { return deviceFolder->Path() / "save.txt"; }
    void WritePreviousSeason(const std::string& bytes) {
        std::ofstream file(SaveFile(), std::ios::binary | std::ios::trunc);
        file << bytes;
    }
    // What the device keeps in plain files.
    std::string PlainFiles() {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(deviceFolder->Path())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return all;
    }
};

}  // namespace start_test
