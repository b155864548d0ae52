#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "game/PlayerData/PlayerData.h"
#include "game/PlayerData/SaveDocument.h"
#include "tests/game_playerdata/FakeCloud.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/TempFolder.h"

// A signed-in player whose profile lives in a FakeCloud, a device of its own and the game
// without a window at 50 frames a second (0.02 s a frame, as the music's fades count).
struct SoundsFixture : ::testing::Test {
    tarnwick_test::TempFolder deviceFolder;
    std::shared_ptr<FakeCloud> cloud = std::make_shared<FakeCloud>();
    std::unique_ptr<engine::HeadlessGame> game;

    void SetUp() override {
        engine::Device::Instance().Configure(deviceFolder.Path());
        engine::AudioListener::Reset();
        engine::Random::InitState(7);
        game::PlayerData::SignOut();
        game::PlayerData::UseCloudSave(cloud);
    }
    void TearDown() override {
        game.reset();
        if (game::PlayerData::instance()) engine::WaitFor(game::PlayerData::instance()->WaitForSaves());
        game::PlayerData::SignOut();
        game::PlayerData::UseCloudSave(nullptr);
        engine::Device::Instance().Shutdown();
    }

    game::PlayerData& SignIn() {
        engine::WaitFor(game::PlayerData::Create());
        engine::WaitFor(game::PlayerData::instance()->WaitForSaves());  // a first load stores the starting profile
        return *game::PlayerData::instance();
    }
    // The next start of the game: the profile is loaded again from the cloud.
    game::PlayerData& Restart() {
        game.reset();
        if (game::PlayerData::instance()) engine::WaitFor(game::PlayerData::instance()->WaitForSaves());
        game::PlayerData::SignOut();
        return SignIn();
    }
    void Start(std::vector<engine::SceneRecipe> scenes) {
        game = std::make_unique<engine::HeadlessGame>(540, 960, 0.02f);
        game->SetBuildList(std::move(scenes));
        ASSERT_TRUE(game->LoadScene(game->world().buildList().front().name));
        game->Frames(5);  // the profile's round trips to the cloud take a frame each
    }
    void WaitForSaves() { engine::WaitFor(game::PlayerData::instance()->WaitForSaves()); }
    // The profile as the cloud holds it.
    game::GameData Stored() const {
        auto found = cloud->stored.find(game::SaveDocument::k_GameDataKey);
        return found == cloud->stored.end() ? game::GameData{} : game::SaveDocument::ReadGameData(found->second);
    }

    static std::shared_ptr<const engine::AudioClip> Silence(const char* name, float seconds = 1.0f) {
        return engine::AudioClip::FromFloat(name, std::vector<float>(static_cast<size_t>(seconds * 1000), 0.0f), 1, 1000);
    }
};
