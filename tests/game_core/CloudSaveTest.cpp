/*
 * Checks how a player profile travels to and from the cloud, using a fake cloud that can fail
 * loads, refuse a key or hold requests back. Creating a profile loads the saveData record first
 * and the Missions after it, and a save sends them in the same order as two requests. Saves go out
 * one after another and continue on the main thread queue, so the tests wait for them or run the
 * queue before looking at the cloud. A failed load holds saves back until a later load succeeds
 * or, for an unreadable record, NewSave starts over.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ProfileFixture.h"
#include "engine/log/Log.h"
#include "game/PlayerData/SaveDocument.h"

using namespace game;
using Json = nlohmann::json;

namespace {

using CloudSave = ProfileFixture;

// Differs from the starting profile in coins, premium, characters, themes and consumables, for
// example 777 coins against 25000, so a comparison tells which of the two is in memory.
GameData StoredRecord() {
    GameData data;
    data.coins = 777;
    data.premium = 31;
    data.characters = {"Quillan", "Rook"};
    data.themes = {"Day", "Night"};
    data.consumables = {{ConsumableType::INVINCIBILITY, 4}};
    data.previousName = "Ada";
    return data;
}

int StoredCoins(const FakeCloud& cloud) { return Json::parse(cloud.stored.at("saveData"))["coins"].get<int>(); }

void ExpectStartingProfile(const PlayerData& profile) {
    const GameData& data = profile.gameData;
    EXPECT_EQ(data.characters, std::vector<std::string>{"Quillan"});
    EXPECT_EQ(data.themes, std::vector<std::string>{"Day"});
    EXPECT_EQ(data.coins, 25000);
    EXPECT_EQ(data.premium, 0);
    EXPECT_TRUE(data.consumables.empty());
    EXPECT_EQ(data.usedHeadAccessory, -1);
    EXPECT_EQ(data.usedNeckAccessory, -1);
    EXPECT_EQ(data.usedHandAccessory, -1);
    EXPECT_EQ(profile.missions.size(), 3u);
}

}  // namespace

TEST_F(CloudSave, WithNothingStoredANewProfileKeepsTheDefaultRecord) {
    PlayerData& profile = CreateProfile();
    EXPECT_EQ(profile.gameData, GameData{});
    EXPECT_EQ(profile.missions.size(), 3u);
    EXPECT_EQ(cloud->loads, (std::vector<std::set<std::string>>{{"saveData"}, {"Missions"}}));

    // Signing in again reuses the profile and its missions.
    auto missions = profile.missions;
    engine::WaitFor(PlayerData::Create());
    EXPECT_EQ(PlayerData::instance.get(), &profile);
    EXPECT_EQ(profile.missions, missions);
}

TEST_F(CloudSave, ALoadReplacesTheRecord) {
    cloud->stored["saveData"] = SaveDocument::WriteGameData(StoredRecord());
    EXPECT_EQ(CreateProfile().gameData, StoredRecord());
}

// After the failed load a save is held instead of sent, because it would overwrite a good record
// with the starting one. The successful Read then drops the held save, since the stored record has
// replaced the profile it described. The next Add saves normally: the stored record had no
// COIN_MAG, so the count is 1.
TEST_F(CloudSave, AFailedLoadLeavesTheStartingProfileAndKeepsTheStoredOneSafe) {
    cloud->stored["saveData"] = SaveDocument::WriteGameData(StoredRecord());
    std::string stored = cloud->stored["saveData"];
    cloud->failLoads = "connection dropped";
    engine::LogCapture log;

    PlayerData& profile = CreateProfile();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to load data from cloud: connection dropped"));
    ExpectStartingProfile(profile);

    // A purchase on the starting profile must not replace what is stored.
    profile.gameData.coins -= 750;
    profile.Add(ConsumableType::COIN_MAG);
    WaitForSaves();
    EXPECT_TRUE(cloud->saves.empty());
    EXPECT_EQ(cloud->stored["saveData"], stored);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Profile not saved to cloud"));

    // Once a load succeeds, the stored profile is back and saving goes on.
    cloud->failLoads.clear();
    engine::WaitFor(profile.Read());
    EXPECT_EQ(profile.gameData, StoredRecord());
    WaitForSaves();
    EXPECT_TRUE(cloud->saves.empty()) << "the held save described the replaced starting profile";
    profile.Add(ConsumableType::COIN_MAG);
    WaitForSaves();
    EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]).consumables.at(ConsumableType::COIN_MAG), 1);
}

// With nothing stored there is no record to lose, so the purchase made before the successful load
// is sent here rather than dropped.
TEST_F(CloudSave, HeldSavesGoOutWhenTheLaterLoadFindsNothingStored) {
    cloud->failLoads = "timeout";
    PlayerData& profile = CreateProfile();
    profile.Add(ConsumableType::EXTRALIFE);
    cloud->failLoads.clear();
    engine::WaitFor(profile.Read());
    WaitForSaves();
    ASSERT_TRUE(cloud->stored.contains("saveData"));
    EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]).consumables.at(ConsumableType::EXTRALIFE), 1);
}

TEST_F(CloudSave, AnUnreadableStoredProfileIsAFailedLoadAndIsKeptAsideBeforeDataDeletionReplacesIt) {
    const std::string broken = R"({"coins":1200,"characters":["Quillan")";
    cloud->stored["saveData"] = broken;
    engine::LogCapture log;
    PlayerData& profile = CreateProfile();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to load data from cloud: the stored profile is not valid JSON"));
    ExpectStartingProfile(profile);

    PlayerData::NewSave();
    WaitForSaves();
    // NewSave leads to three requests: the unreadable text under its own key, then the new record,
    // then the missions. The copy goes first so that the old text is stored before saveData is
    // overwritten. The later Add sends two more, record and missions, which gives 5 with no second
    // copy.
    ASSERT_EQ(cloud->saves.size(), 3u);
    EXPECT_EQ(cloud->saves[0], (std::map<std::string, std::string>{{"saveData.unreadable", broken}}));
    EXPECT_TRUE(cloud->saves[1].contains("saveData"));
    EXPECT_TRUE(cloud->saves[2].contains("Missions"));
    EXPECT_EQ(cloud->stored["saveData.unreadable"], broken);
    EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]).characters, std::vector<std::string>{"Quillan"});

    profile.Add(ConsumableType::COIN_MAG);
    WaitForSaves();
    EXPECT_EQ(cloud->saves.size(), 5u) << "the copy is made once";
}

TEST_F(CloudSave, NewSaveResetsTheProgressButKeepsThePlayersOwnSettings) {
    cloud->stored["saveData"] = SaveDocument::WriteGameData(StoredRecord());
    PlayerData& profile = CreateProfile();
    GameData& data = profile.gameData;
    data.inputNameDone = true;
    data.email = "ada@example.org";
    data.instagram = "@ada";
    data.highscores = {{"Ada", 100}};
    data.licenceAccepted = true;
    data.tutorialDone = false;
    data.masterVolume = -3.0f;
    data.musicVolume = -6.0f;
    data.masterSFXVolume = -9.0f;
    data.rank = 4;
    data.ftueLevel = 2;
    data.mScore = 50;
    data.characterHandAccessories = {"Glove"};
    data.usedTheme = 1;
    // A copy, while data is a reference into the live profile: after NewSave the two are compared
    // field by field to see what was kept.
    GameData kept = data;

    PlayerData::NewSave();
    ExpectStartingProfile(profile);
    EXPECT_EQ(data.rank, 0);
    EXPECT_EQ(data.ftueLevel, 0);
    EXPECT_EQ(data.mScore, 0);
    EXPECT_EQ(data.usedTheme, 0);
    EXPECT_TRUE(data.characterHandAccessories.empty());
    EXPECT_EQ(data.inputNameDone, kept.inputNameDone);
    EXPECT_EQ(data.email, kept.email);
    EXPECT_EQ(data.instagram, kept.instagram);
    EXPECT_EQ(data.highscores, kept.highscores);
    EXPECT_EQ(data.previousName, kept.previousName);
    EXPECT_EQ(data.licenceAccepted, kept.licenceAccepted);
    EXPECT_EQ(data.tutorialDone, kept.tutorialDone);
    EXPECT_EQ(data.masterVolume, kept.masterVolume);
    EXPECT_EQ(data.musicVolume, kept.musicVolume);
    EXPECT_EQ(data.masterSFXVolume, kept.masterSFXVolume);
    WaitForSaves();
    EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]), data);
}

TEST_F(CloudSave, AFailedFirstRequestIsLoggedOnceAndTheMissionsAreNotSent) {
    PlayerData& profile = CreateProfile();
    cloud->failSavesOfKey = "saveData";
    engine::LogCapture log;
    profile.Save();
    WaitForSaves();
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Failed to save data to cloud: the service refused to store saveData"));
    // The refused request is counted as well, so 1 means that the missions were not even tried.
    ASSERT_EQ(cloud->saves.size(), 1u);
    EXPECT_FALSE(cloud->stored.contains("Missions"));

    cloud->failSavesOfKey.clear();
    profile.Save();
    WaitForSaves();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Data saved to cloud successfully."));
    EXPECT_TRUE(cloud->stored.contains("Missions"));
}

TEST_F(CloudSave, SavesGoOutOneAtATimeAndTheNewestWaitingOneWins) {
    PlayerData& profile = CreateProfile();
    cloud->holdSaves = true;
    // Save takes the record as it is at the call. The save of 1 goes out and is held, the save of
    // 2 waits, and the save of 3 takes its place, so the cloud sees 1 and then 3.
    for (int coins : {1, 2, 3}) {
        profile.gameData.coins = coins;
        profile.Save();
    }
    profile.gameData.coins = 4;  // after the last save: reaches the cloud only with the next one
    ASSERT_EQ(cloud->HeldSaves(), 1u) << "one request in flight";

    // Even when the service lets the newest request finish first, nothing older is behind it.
    while (cloud->HeldSaves() > 0) {
        // Finishing a request queues what follows it for the main thread; RunPending runs that and
        // may start the next request, which is held again. The loop ends when no further request
        // follows.
        cloud->FinishNewestSave();
        engine::MainThreadQueue::Instance().RunPending();
    }
    WaitForSaves();
    EXPECT_EQ(cloud->mostSavesInFlight, 1);
    std::vector<int> sentCoins;
    for (const auto& text : cloud->SentProfiles()) sentCoins.push_back(Json::parse(text)["coins"].get<int>());
    EXPECT_EQ(sentCoins, (std::vector<int>{1, 3})) << "the save of 2 was replaced while it waited";
    EXPECT_EQ(StoredCoins(*cloud), 3);
}

TEST_F(CloudSave, ASaveInFlightOutlivesSigningOut) {
    PlayerData& profile = CreateProfile();
    cloud->holdSaves = true;
    profile.gameData.coins = 9;
    profile.Save();
    // The reference profile must not be used from here on, as the instance no longer keeps its
    // object alive.
    PlayerData::instance = nullptr;  // signing out
    // Turned off before the held request finishes, so the Missions request that follows it goes
    // straight through. Its arrival in the loop below shows that the save ran to its end after the
    // sign-out.
    cloud->holdSaves = false;
    while (cloud->HeldSaves() > 0) cloud->FinishOldestSave();
    for (int i = 0; i < 10 && !cloud->stored.contains("Missions"); ++i)
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(20));
    EXPECT_EQ(StoredCoins(*cloud), 9);
}

TEST_F(CloudSave, StoredMissionsWithKindsReplaceTheFreshOnes) {
    // The stored numbers 3 and 2 come back as SLIDING and OBSTACLE_JUMP. Two missions are stored,
    // so one more is added to fill the list up to three.
    cloud->stored["Missions"] =
        R"([{"progress":120.5,"max":150,"reward":2,"isComplete":false,"missionType":3},)"
        R"({"progress":40,"max":20,"reward":1,"isComplete":true,"missionType":2}])";
    PlayerData& profile = CreateProfile();
    ASSERT_EQ(profile.missions.size(), 3u) << "topped up to three";
    EXPECT_EQ(profile.missions[0]->GetMissionType(), MissionType::SLIDING);
    EXPECT_EQ(profile.missions[0]->progress, 120.5f);
    EXPECT_EQ(profile.missions[0]->max, 150.0f);
    EXPECT_EQ(profile.missions[0]->reward, 2);
    EXPECT_EQ(profile.missions[1]->GetMissionType(), MissionType::OBSTACLE_JUMP);
    EXPECT_TRUE(profile.AnyMissionComplete());
}

TEST_F(CloudSave, MissionsStoredWithoutKindsOrUnreadableLeaveTheMissionsInMemory) {
    struct Case {
        const char* stored;
        bool warned;
    };
    // A readable list without kinds is passed over silently; cut-off text, or an object where a
    // list belongs, gives a warning. None of the three counts as a failed profile load.
    for (const Case& c : {Case{R"([{"progress":1,"max":500,"reward":1,"isComplete":false}])", false},
                          Case{R"([{"progress":1,"max":)", true}, Case{R"({"missions":[]})", true}}) {
        SCOPED_TRACE(c.stored);
        // Create reuses an existing instance, so it is cleared to make each round load again.
        PlayerData::instance = nullptr;
        cloud->stored["Missions"] = c.stored;
        engine::LogCapture log;
        engine::Random::InitState(5);
        PlayerData& profile = CreateProfile();
        EXPECT_EQ(profile.missions.size(), 3u);
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "Ignoring the stored missions: "), c.warned);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "the profile itself loaded";
    }
}
