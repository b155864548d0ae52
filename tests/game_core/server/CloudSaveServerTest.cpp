/*
 * Runs the player's profile against a real server on loopback, from saving through a dropped
 * network to a restart. A test signs a device up, which also installs that device's cloud client
 * as the profile's cloud save, and only then creates the profile. Changes to the profile are sent
 * as saves, and WaitForSaves has to finish before the stored text is compared with the profile in
 * memory. The profile instance and the cloud save are static, so the fixture clears both around
 * each test.
 */
#include <gtest/gtest.h>

#include "DroppingProxy.h"
#include "LoopbackServer.h"
#include "engine/core/Random.h"
#include "engine/log/Log.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "game/PlayerData/SaveDocument.h"

using namespace game;

namespace {

// A signed-up player whose game talks to the real server on loopback.
struct ServerCloudSave : ::testing::Test {
    // Declared before the server because members are destroyed in reverse order: the server goes
    // first, then the folder its data lies in.
    ScratchFolder folder;
    std::unique_ptr<server::EmbeddedServer> server = StartLoopbackServer(folder.path() / "server");

    void SetUp() override {
        // Fixed draws make each test start alike; the restart test changes the seed later on
        // purpose.
        engine::Random::InitState(3);
        PlayerData::instance = nullptr;
    }
    void TearDown() override {
        // The instance is null when no profile was created, and then there are no saves to wait
        // for.
        if (PlayerData::instance) engine::WaitFor(PlayerData::instance->WaitForSaves());
        PlayerData::instance = nullptr;
        PlayerData::UseCloudSave(nullptr);
    }

    // The URL is a parameter so that a test can put a proxy in front of the server. The name picks
    // both the device's folder and the account, so "missions" becomes "player_missions", which the
    // restart test signs in with again.
    std::unique_ptr<Device> SignUp(const std::string& url, const std::string& name) {
        auto device = std::make_unique<Device>(url, folder.path() / name);
        engine::WaitFor(device->auth.SignUpWithUsernamePasswordAsync("player_" + name, "Runner_Pass1"));
        PlayerData::UseCloudSave(std::make_shared<PlatformCloudSave>(device->cloud));
        return device;
    }
    PlayerData& CreateProfile() {
        engine::WaitFor(PlayerData::Create());
        return *PlayerData::instance;
    }
};

}  // namespace

TEST_F(ServerCloudSave, SavesInQuickSuccessionEndWithTheLatestState) {
    auto device = SignUp(server->Url(), "quick");
    PlayerData& profile = CreateProfile();
    engine::LogCapture log;
    // Twelve rounds take 1200 coins in all, with a short pause after rounds 3, 6, 9 and 12, so
    // that some saves overlap and others may finish in between.
    for (int purchase = 1; purchase <= 12; ++purchase) {
        profile.gameData.coins -= 100;
        profile.Add(ConsumableType::COIN_MAG);
        profile.AddTheme("Theme" + std::to_string(purchase));
        // Let some requests complete between purchases, as frames would.
        if (purchase % 3 == 0) engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(5));
    }
    // Premium changes only here, after the last purchase, so an older save that landed last would
    // show up as a stored value without the 9.
    profile.gameData.premium = 9;
    profile.Save();
    engine::WaitFor(profile.WaitForSaves());

    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    EXPECT_EQ(SaveDocument::ReadGameData(device->Stored("saveData")), profile.gameData);
    EXPECT_EQ(device->Stored("Missions"), SaveDocument::WriteMissions(profile.missions));
}

TEST_F(ServerCloudSave, ALoadLostToADroppedConnectionLeavesTheStoredProfileAlone) {
    DroppingProxy proxy(server->Port());
    auto device = SignUp(proxy.Url(), "dropped");
    PlayerData& profile = CreateProfile();
    profile.gameData.coins = 4321;
    profile.gameData.premium = 17;
    profile.AddCharacter("Rook");
    profile.Add(ConsumableType::EXTRALIFE);
    engine::WaitFor(profile.WaitForSaves());
    // Kept as raw text, so that the later check notices even a rewrite of the same profile in
    // another form.
    const std::string stored = device->Stored("saveData");
    ASSERT_EQ(SaveDocument::ReadGameData(stored).coins, 4321);

    // Signing in again while the network drops every connection.
    proxy.SetDropping(true);
    engine::LogCapture log;
    engine::WaitFor(PlayerData::Create());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to load data from cloud: "));
    EXPECT_EQ(profile.gameData.coins, 25000) << "the starting profile, to play on with";

    // The network is back before the player buys something.
    proxy.SetDropping(false);
    // The starting profile now holds 25000 - 750 = 24250 coins. Had this purchase been saved, it
    // would have replaced the player's 4321.
    profile.gameData.coins -= 750;
    profile.Add(ConsumableType::COIN_MAG);
    engine::WaitFor(profile.WaitForSaves());
    EXPECT_EQ(device->Stored("saveData"), stored);

    // The next load that gets through brings the player's own profile back.
    engine::WaitFor(profile.Read());
    EXPECT_EQ(profile.gameData, SaveDocument::ReadGameData(stored));
}

TEST_F(ServerCloudSave, MissionsComeBackAfterARestart) {
    auto device = SignUp(server->Url(), "missions");
    PlayerData& profile = CreateProfile();
    // Progress runs 1.5, 2.5, 3.5 and so on, so two missions that changed places would not compare
    // equal.
    for (size_t i = 0; i < profile.missions.size(); ++i) profile.missions[i]->progress = 1.5f + static_cast<float>(i);
    profile.Save();
    engine::WaitFor(profile.WaitForSaves());
    // Copied out as plain values, because the first profile is let go before the comparison.
    std::vector<std::tuple<MissionType, float, float, int>> before;
    for (const auto& mission : profile.missions)
        before.emplace_back(mission->GetMissionType(), mission->progress, mission->max, mission->reward);

    // A new start of the game: a new profile object and a device that signs in afresh.
    PlayerData::instance = nullptr;
    auto again = std::make_unique<Device>(server->Url(), folder.path() / "missions-again");
    engine::WaitFor(again->auth.SignInWithUsernamePasswordAsync("player_missions", "Runner_Pass1"));
    PlayerData::UseCloudSave(std::make_shared<PlatformCloudSave>(again->cloud));
    engine::Random::InitState(99);  // other draws than the first start
    PlayerData& restarted = CreateProfile();

    std::vector<std::tuple<MissionType, float, float, int>> after;
    for (const auto& mission : restarted.missions)
        after.emplace_back(mission->GetMissionType(), mission->progress, mission->max, mission->reward);
    // The new seed would draw other missions, so equal lists, order included, mean that they came
    // from the server.
    EXPECT_EQ(after, before);
}
