#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "engine/log/Log.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "game/PlayerData/SaveDocument.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/DroppingProxy.h"
#include "tests/support/TestDevice.h"

using namespace game;
using namespace tarnwick_test;

namespace {

// The real storage, with answers to saves held back until the test lets them through: a
// slow network, on which a request has long gone out before its answer comes.
class SlowAnswers : public ICloudSave {
public:
    explicit SlowAnswers(std::shared_ptr<ICloudSave> inner) : m_Inner(std::move(inner)) {}
    bool hold = false;

    engine::Task<void> SaveAsync(std::map<std::string, std::string> items) override {
        co_await m_Inner->SaveAsync(std::move(items));
        if (hold) co_await Held{this};
    }
    engine::Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) override {
        co_return co_await m_Inner->LoadAsync(std::move(keys));
    }
    std::string AccountId() const override { return m_Inner->AccountId(); }

    size_t HeldAnswers() const { return m_Held.size(); }
    void ReleaseAll() {
        hold = false;
        for (auto waiter : std::exchange(m_Held, {})) waiter.resume();
    }

private:
    struct Held {
        SlowAnswers* cloud;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { cloud->m_Held.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    std::shared_ptr<ICloudSave> m_Inner;
    std::vector<std::coroutine_handle<>> m_Held;
};

// A signed-up player whose game talks to the real server on loopback.
struct ServerCloudSave : ::testing::Test {
    TestServer server;

    void SetUp() override {
        engine::Random::InitState(3);
        PlayerData::SignOut();
    }
    void TearDown() override {
        if (PlayerData::instance()) engine::WaitFor(PlayerData::instance()->WaitForSaves());
        PlayerData::SignOut();
        PlayerData::UseCloudSave(nullptr);
    }

    std::unique_ptr<TestDevice> SignUp(const std::string& url, const std::string& name) {
        auto device = std::make_unique<TestDevice>(url);
        engine::WaitFor(device->auth.SignUpWithUsernamePasswordAsync("player_" + name, "Runner_Pass1"));
        PlayerData::UseCloudSave(std::make_shared<PlatformCloudSave>(device->cloud, device->services));
        return device;
    }
    PlayerData& CreateProfile() {
        engine::WaitFor(PlayerData::Create());
        return *PlayerData::instance();
    }
};

}  // namespace

TEST_F(ServerCloudSave, SavesInQuickSuccessionEndWithTheLatestState) {
    auto device = SignUp(server.url(), "quick");
    PlayerData& profile = CreateProfile();
    CapturedLog log;
    for (int purchase = 1; purchase <= 12; ++purchase) {
        profile.gameData.coins -= 100;
        profile.Add(ConsumableType::COIN_MAG);
        profile.AddTheme("Theme" + std::to_string(purchase));
        // Let some requests complete between purchases, as frames would.
        if (purchase % 3 == 0) engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(5));
    }
    profile.gameData.premium = 9;
    profile.Save();
    engine::WaitFor(profile.WaitForSaves());

    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    EXPECT_EQ(SaveDocument::ReadGameData(device->Stored("saveData")), profile.gameData);
    EXPECT_EQ(device->Stored("Missions"), SaveDocument::WriteMissions(profile.missions));
}

TEST_F(ServerCloudSave, ALoadLostToADroppedConnectionLeavesTheStoredProfileAlone) {
    DroppingProxy proxy(server.port());
    auto device = SignUp(proxy.url(), "dropped");
    PlayerData& profile = CreateProfile();
    profile.gameData.coins = 4321;
    profile.gameData.premium = 17;
    profile.AddCharacter("Rook");
    profile.Add(ConsumableType::EXTRALIFE);
    engine::WaitFor(profile.WaitForSaves());
    const std::string stored = device->Stored("saveData");
    ASSERT_EQ(SaveDocument::ReadGameData(stored).coins, 4321);

    // Signing in again while the network drops every connection.
    proxy.SetDropping(true);
    CapturedLog log;
    engine::WaitFor(PlayerData::Create());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to load data from cloud: "));
    EXPECT_EQ(profile.gameData.coins, 25000) << "the starting profile, to play on with";

    // The network is back before the player buys something.
    proxy.SetDropping(false);
    profile.gameData.coins -= 750;
    profile.Add(ConsumableType::COIN_MAG);
    engine::WaitFor(profile.WaitForSaves());
    EXPECT_EQ(device->Stored("saveData"), stored);

    // The next load that gets through brings the player's own profile back.
    engine::WaitFor(profile.Read());
    EXPECT_EQ(profile.gameData, SaveDocument::ReadGameData(stored));
}

TEST_F(ServerCloudSave, MissionsComeBackAfterARestart) {
    auto device = SignUp(server.url(), "missions");
    PlayerData& profile = CreateProfile();
    for (size_t i = 0; i < profile.missions.size(); ++i) profile.missions[i]->progress = 1.5f + static_cast<float>(i);
    profile.Save();
    engine::WaitFor(profile.WaitForSaves());
    std::vector<std::tuple<MissionType, float, float, int>> before;
    for (const auto& mission : profile.missions)
        before.emplace_back(mission->GetMissionType(), mission->progress, mission->max, mission->reward);

    // A new start of the game: a new profile object and a device that signs in afresh.
    PlayerData::SignOut();
    auto again = std::make_unique<TestDevice>(server.url());
    engine::WaitFor(again->auth.SignInWithUsernamePasswordAsync("player_missions", "Runner_Pass1"));
    PlayerData::UseCloudSave(std::make_shared<PlatformCloudSave>(again->cloud, again->services));
    engine::Random::InitState(99);  // other draws than the first start
    PlayerData& restarted = CreateProfile();

    std::vector<std::tuple<MissionType, float, float, int>> after;
    for (const auto& mission : restarted.missions)
        after.emplace_back(mission->GetMissionType(), mission->progress, mission->max, mission->reward);
    EXPECT_EQ(after, before);
}

TEST_F(ServerCloudSave, SavesWaitingAtSignOutNeverReachTheNextPlayer) {
    auto device = SignUp(server.url(), "second");  // the account of player B
    engine::WaitFor(device->auth.SignOutAsync());
    engine::WaitFor(device->auth.SignUpWithUsernamePasswordAsync("player_first", "Runner_Pass1"));
    auto slow = std::make_shared<SlowAnswers>(std::make_shared<PlatformCloudSave>(device->cloud, device->services));
    PlayerData::UseCloudSave(slow);

    CreateProfile();
    std::shared_ptr<PlayerData> first = PlayerData::instance()->shared_from_this();
    first->gameData.coins = 4321;
    first->AddCharacter("Rook");
    for (auto& mission : first->missions) mission->progress = 7.25f;
    const std::string firstProfile = SaveDocument::WriteGameData(first->gameData);
    const std::string firstMissions = SaveDocument::WriteMissions(first->missions);
    slow->hold = true;
    first->Save();  // its "saveData" goes out and waits for the answer
    first->Add(ConsumableType::COIN_MAG);  // waits behind it
    for (int i = 0; i < 200 && slow->HeldAnswers() == 0; ++i)
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(10));
    ASSERT_EQ(slow->HeldAnswers(), 1u);

    // Player A signs out and player B signs in before the answer arrives.
    engine::WaitFor(device->auth.SignOutAsync());
    PlayerData::SignOut();
    engine::WaitFor(device->auth.SignInWithUsernamePasswordAsync("player_second", "Runner_Pass1"));
    CapturedLog log;
    CreateProfile();
    slow->ReleaseAll();
    engine::WaitFor(first->WaitForSaves());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Profile save dropped"));

    const std::string secondProfile = device->Stored("saveData");
    const std::string secondMissions = device->Stored("Missions");
    EXPECT_EQ(secondProfile.find("Rook"), std::string::npos) << secondProfile;
    EXPECT_EQ(secondProfile.find("4321"), std::string::npos) << secondProfile;
    EXPECT_NE(secondMissions, firstMissions);
    EXPECT_EQ(secondMissions.find("7.25"), std::string::npos) << secondMissions;

    // Player A's own storage holds the first save, which went out under A's session.
    engine::WaitFor(device->auth.SignOutAsync());
    engine::WaitFor(device->auth.SignInWithUsernamePasswordAsync("player_first", "Runner_Pass1"));
    EXPECT_EQ(device->Stored("saveData"), firstProfile);
}

TEST_F(ServerCloudSave, AFailedLoadIsRetriedUntilTheServerCanBeReachedAgain) {
    DroppingProxy proxy(server.port());
    auto device = SignUp(proxy.url(), "retry");
    PlayerData& profile = CreateProfile();
    profile.gameData.coins = 4321;
    profile.Save();
    engine::WaitFor(profile.WaitForSaves());
    const std::string stored = device->Stored("saveData");

    // A new start of the game without network.
    PlayerData::SignOut();
    proxy.SetDropping(true);
    CapturedLog log;
    PlayerData& restarted = CreateProfile();
    ASSERT_FALSE(restarted.isSynced());
    auto failedLoads = [&] { return log.Count(engine::LogLevel::Error); };
    auto runUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(10));
    };
    restarted.RetryLoadIfDue(0.0);
    restarted.RetryLoadIfDue(2.0);
    runUntil([&] { return failedLoads() == 2; });
    EXPECT_EQ(failedLoads(), 2u) << "the first retry, still without network";
    EXPECT_FALSE(restarted.isSynced());

    proxy.SetDropping(false);
    restarted.RetryLoadIfDue(2.5);
    restarted.RetryLoadIfDue(6.5);  // four seconds after the second failure
    runUntil([&] { return restarted.isSynced(); });
    ASSERT_TRUE(restarted.isSynced());
    EXPECT_EQ(restarted.gameData, SaveDocument::ReadGameData(stored));

    restarted.Add(ConsumableType::EXTRALIFE);
    engine::WaitFor(restarted.WaitForSaves());
    EXPECT_EQ(SaveDocument::ReadGameData(device->Stored("saveData")).consumables.at(ConsumableType::EXTRALIFE), 1);
}

// The same account played on two devices: this one loaded its profile before the other one
// saved a newer one.
TEST_F(ServerCloudSave, ASaveOverAProfileSavedOnAnotherDeviceLoadsThatOneInstead) {
    auto device = SignUp(server.url(), "two.devices");
    PlayerData& profile = CreateProfile();
    profile.gameData.coins = 1000;
    profile.Save();
    engine::WaitFor(profile.WaitForSaves());

    TestDevice other(server.url());
    Await(other.auth.SignInWithUsernamePasswordAsync("player_two.devices", "Runner_Pass1"));
    GameData elsewhere = SaveDocument::ReadGameData(other.Stored("saveData"));
    elsewhere.coins = 7777;
    elsewhere.characters.push_back("Rook");
    Await(other.cloud.SaveAsync({{"saveData", SaveDocument::WriteGameData(elsewhere)}}));

    CapturedLog log;
    profile.gameData.coins = 1;  // what this device did meanwhile, on the older copy
    profile.Save();
    engine::WaitFor(profile.WaitForSaves());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "saved on another device"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    // The other device's save is kept and is what this one plays on now.
    EXPECT_EQ(SaveDocument::ReadGameData(device->Stored("saveData")), elsewhere);
    EXPECT_EQ(profile.gameData, elsewhere);
    EXPECT_TRUE(profile.isSynced());

    // From the profile loaded, saves land again.
    profile.gameData.coins = 7700;
    profile.Save();
    engine::WaitFor(profile.WaitForSaves());
    EXPECT_EQ(SaveDocument::ReadGameData(device->Stored("saveData")).coins, 7700);

    // A reset the player asks for replaces the stored profile whatever another device did.
    elsewhere.coins = 5;
    Await(other.cloud.SaveAsync({{"saveData", SaveDocument::WriteGameData(elsewhere)}}));
    PlayerData::NewSave();
    engine::WaitFor(profile.WaitForSaves());
    EXPECT_EQ(SaveDocument::ReadGameData(device->Stored("saveData")).coins, 25000);
}
