/*
 * Exercises how PlayerData loads, saves, retries and resets a profile against an in-memory cloud.
 * A test first seeds the stored values or switches on a failure, because creating the profile is
 * what triggers the load. Requests finish only while the main-thread queue runs, so the tests pump
 * it through engine::WaitFor, WaitForSaves or Drain before they look at results. Outcomes are read
 * from the profile, from the request lists and stored values of the fake, and from the captured
 * log. The current profile is shared static state, so loops that need a new one sign out first.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <tuple>

#include "ProfileFixture.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "game/Characters/CharacterDatabase.h"
#include "game/PlayerData/CloudSyncMark.h"
#include "game/PlayerData/SaveDocument.h"
#include "tests/support/CapturedLog.h"

using namespace game;
using namespace tarnwick_test;
using Json = nlohmann::json;

namespace {

using CloudSave = ProfileFixture;

// Coins, premium, characters, themes and consumables all differ from what ExpectStartingProfile
// demands, so a test can tell a loaded record from a starting one.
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

using MissionValue = std::tuple<MissionType, float, float, int>;  // kind, progress, target, reward
// Copies the missions into plain tuples, so two lists compare by content and order. Comparing the
// vectors themselves would compare shared pointers, that is, identity.
std::vector<MissionValue> MissionValues(const std::vector<std::shared_ptr<MissionBase>>& missions) {
    std::vector<MissionValue> values;
    for (const auto& mission : missions)
        values.emplace_back(mission->GetMissionType(), mission->progress, mission->max, mission->reward);
    return values;
}

// Reaches the end of whatever the fake cloud answers now.
void Drain() {
    // A callback may queue further work, so one pass is not enough; the loop ends with the first
    // pass that ran nothing. Saves parked by holdSaves are not in this queue and stay parked.
    while (engine::MainThreadQueue::Instance().RunPending() > 0) {
    }
}

// Reads the raw JSON, not SaveDocument's view of it. With no saveData stored, at() throws and the
// test fails.
int StoredCoins(const FakeCloud& cloud) { return Json::parse(cloud.stored.at("saveData"))["coins"].get<int>(); }

// The state after a failed load and after NewSave. It covers only these fields, so a caller that
// cares about others, such as rank, checks them itself.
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
    // The three keys are asked for in three requests, and their order is part of what is checked.
    EXPECT_EQ(cloud->loads, (std::vector<std::set<std::string>>{{"saveData"}, {"Missions"}, {"BestRun"}}));

    // Signing in again reuses the profile and its missions.
    auto missions = profile.missions;
    engine::WaitFor(PlayerData::Create());
    EXPECT_EQ(PlayerData::instance(), &profile);
    // Compares shared pointers, so missions drawn anew would fail here even if their values
    // happened to be equal.
    EXPECT_EQ(profile.missions, missions);
}

TEST_F(CloudSave, ALoadReplacesTheRecord) {
    cloud->stored["saveData"] = SaveDocument::WriteGameData(StoredRecord());
    EXPECT_EQ(CreateProfile().gameData, StoredRecord());
}

TEST_F(CloudSave, AFailedLoadLeavesTheStartingProfileAndKeepsTheStoredOneSafe) {
    cloud->stored["saveData"] = SaveDocument::WriteGameData(StoredRecord());
    // Kept as text, so the later comparison notices a rewrite that merely formats the same record
    // differently.
    std::string stored = cloud->stored["saveData"];
    cloud->failLoads = "connection dropped";
    CapturedLog log;

    PlayerData& profile = CreateProfile();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to load data from cloud: connection dropped"));
    ExpectStartingProfile(profile);

    // A purchase on the starting profile must not replace what is stored.
    profile.gameData.coins -= 750;
    // Add asks for a save by itself, whereas the direct change to coins above does not. As the
    // load failed, that save is held back and no request reaches the cloud.
    profile.Add(ConsumableType::COIN_MAG);
    WaitForSaves();
    EXPECT_TRUE(cloud->saves.empty());
    EXPECT_EQ(cloud->stored["saveData"], stored);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Profile not saved to cloud"));

    // Once a load succeeds, the stored profile is back and saving goes on.
    cloud->failLoads.clear();
    // A successful read replaces the whole record, including the changed coins and the added
    // COIN_MAG, and drops the save that was held for them.
    engine::WaitFor(profile.Read());
    EXPECT_EQ(profile.gameData, StoredRecord());
    WaitForSaves();
    EXPECT_TRUE(cloud->saves.empty()) << "the held save described the replaced starting profile";
    profile.Add(ConsumableType::COIN_MAG);
    WaitForSaves();
    // The count is 1, not 2: the first COIN_MAG went away with the starting profile, and the
    // stored record had none.
    EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]).consumables.at(ConsumableType::COIN_MAG), 1);
}

TEST_F(CloudSave, HeldSavesGoOutWhenTheLaterLoadFindsNothingStored) {
    cloud->failLoads = "timeout";
    PlayerData& profile = CreateProfile();
    // Held back as in the test above, but here the later load brings no record to replace this
    // one, so the purchase survives and is sent.
    profile.Add(ConsumableType::EXTRALIFE);
    cloud->failLoads.clear();
    engine::WaitFor(profile.Read());
    WaitForSaves();
    ASSERT_TRUE(cloud->stored.contains("saveData"));
    EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]).consumables.at(ConsumableType::EXTRALIFE), 1);
}

TEST_F(CloudSave, AnUnreadableStoredProfileIsAFailedLoadAndIsKeptAsideBeforeDataDeletionReplacesIt) {
    // The text breaks off before the closing brackets. The request itself succeeds and only the
    // parsing fails, which must count as a failed load all the same.
    const std::string broken = R"({"coins":1200,"characters":["Quillan")";
    cloud->stored["saveData"] = broken;
    CapturedLog log;
    PlayerData& profile = CreateProfile();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to load data from cloud: the stored profile is not valid JSON"));
    ExpectStartingProfile(profile);

    // Asking for a new save is the one step here that may overwrite a profile that could not be
    // read.
    PlayerData::NewSave();
    WaitForSaves();
    ASSERT_EQ(cloud->saves.size(), 4u);
    // The copy has to be the first request: once saveData is written, the unreadable text exists
    // nowhere else.
    EXPECT_EQ(cloud->saves[0], (std::map<std::string, std::string>{{"saveData.unreadable", broken}}));
    EXPECT_TRUE(cloud->saves[1].contains("saveData"));
    EXPECT_TRUE(cloud->saves[2].contains("Missions"));
    EXPECT_EQ(cloud->saves[3], (std::map<std::string, std::string>{{"BestRun", ""}})) << "no best run after the deletion";
    EXPECT_EQ(cloud->stored["saveData.unreadable"], broken);
    EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]).characters, std::vector<std::string>{"Quillan"});

    profile.Add(ConsumableType::COIN_MAG);
    WaitForSaves();
    // Four requests from the deletion plus one for saveData and one for Missions make six.
    EXPECT_EQ(cloud->saves.size(), 6u) << "the copy is made once, the best run is not sent again";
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
    // data refers to the live record, which NewSave changes in place, so the earlier values need a
    // copy of their own.
    GameData kept = data;

    PlayerData::NewSave();
    ExpectStartingProfile(profile);
    // ExpectStartingProfile does not look at the next five fields. They were given other values
    // above, so finding them at zero or empty proves the reset.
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
    // Compares the complete record, so both the reset fields and the kept ones must have reached
    // the cloud.
    EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]), data);
}

TEST_F(CloudSave, AFailedFirstRequestIsLoggedOnceAndTheMissionsAreNotSent) {
    PlayerData& profile = CreateProfile();
    // Set after the profile is created, so only the save below runs into the refusal.
    cloud->failSavesOfKey = "saveData";
    CapturedLog log;
    profile.Save();
    WaitForSaves();
    // A save consists of a saveData request followed by a Missions request. When the first fails
    // the second is not attempted, which leaves one error instead of two.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Failed to save data to cloud: the service refused to store saveData"));
    // The fake notes a request before refusing it, so the failed one is counted.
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
    // From here a request stays parked in the fake until the test finishes it, which keeps the
    // first save in flight while the others are asked for.
    cloud->holdSaves = true;
    // The save of 1 goes out at once, the save of 2 has to wait, and the save of 3 takes its
    // place.
    for (int coins : {1, 2, 3}) {
        profile.gameData.coins = coins;
        profile.Save();
    }
    profile.gameData.coins = 4;  // after the last save: reaches the cloud only with the next one
    ASSERT_EQ(cloud->HeldSaves(), 1u) << "one request in flight";

    // Even when the service lets the newest request finish first, nothing older is behind it.
    while (cloud->HeldSaves() > 0) {
        // Finishing a request resumes the code that waited for it, and running the queue then lets
        // the next request go out, so the loop also meets requests that were not held when it
        // began.
        cloud->FinishNewestSave();
        engine::MainThreadQueue::Instance().RunPending();
    }
    WaitForSaves();
    EXPECT_EQ(cloud->mostSavesInFlight, 1);
    std::vector<int> sentCoins;
    // SentProfiles skips the Missions requests, which leaves one entry for each record sent.
    for (const auto& text : cloud->SentProfiles()) sentCoins.push_back(Json::parse(text)["coins"].get<int>());
    // The second entry is 3 although coins was already 4 when it went out: the record is captured
    // when Save is called, not when the request starts.
    EXPECT_EQ(sentCoins, (std::vector<int>{1, 3})) << "the save of 2 was replaced while it waited";
    EXPECT_EQ(StoredCoins(*cloud), 3);
}

TEST_F(CloudSave, ASaveInFlightOutlivesSigningOut) {
    PlayerData& profile = CreateProfile();
    cloud->holdSaves = true;
    profile.gameData.coins = 9;
    profile.Save();
    // The profile reference is not used after this point, since the signed-out profile may be
    // gone.
    PlayerData::SignOut();  // signing out
    // Affects later requests only. The one already parked still has to be finished by hand, after
    // which the Missions request goes through unheld.
    cloud->holdSaves = false;
    while (cloud->HeldSaves() > 0) cloud->FinishOldestSave();
    // WaitForSaves needs a current profile, so the queue is pumped directly. Missions is sent
    // after saveData, so its arrival shows the save ran to its end; the limit of ten rounds keeps
    // a lost save from hanging the test.
    for (int i = 0; i < 10 && !cloud->stored.contains("Missions"); ++i)
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(20));
    EXPECT_EQ(StoredCoins(*cloud), 9);
}

TEST_F(CloudSave, StoredMissionsWithKindsReplaceTheFreshOnes) {
    // Two missions, the second already past its target with 40 of 20. The list is one short of
    // three, so a fresh mission has to fill the last place.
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
    // True because of the second mission; the first stands at 120.5 of 150.
    EXPECT_TRUE(profile.AnyMissionComplete());
}

TEST_F(CloudSave, MissionsStoredWithoutKindsOrUnreadableLeaveTheMissionsInMemory) {
    // The three missions a new profile draws from this seed, made without any load.
    auto drawn = [] {
        // The same seed is set again right before CreateProfile below. Both draws must start from
        // the same random state, or the expected missions would not match.
        engine::Random::InitState(5);
        PlayerData fresh;
        fresh.CheckMissionsCount();
        return MissionValues(fresh.missions);
    }();
    struct Case {
        const char* stored;
        bool warned;
    };
    // In order: a mission without a kind, text that breaks off, an object where a list is
    // expected, and a list where only one of two missions has a kind. A single mission without a
    // kind discards the whole list, quietly; only unusable JSON gives a warning.
    for (const Case& c : {Case{R"([{"progress":1,"max":500,"reward":1,"isComplete":false}])", false},
                          Case{R"([{"progress":1,"max":)", true}, Case{R"({"missions":[]})", true},
                          Case{R"([{"progress":1,"max":500,"reward":1,"missionType":0},{"progress":2}])", false}}) {
        SCOPED_TRACE(c.stored);
        // Without signing out, Create would reuse the profile of the previous case together with
        // its missions.
        PlayerData::SignOut();
        cloud->stored["Missions"] = c.stored;
        CapturedLog log;
        engine::Random::InitState(5);
        PlayerData& profile = CreateProfile();
        EXPECT_EQ(MissionValues(profile.missions), drawn);
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "Ignoring the stored missions: "), c.warned);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "the profile itself loaded";

        // Loading again keeps the very same missions.
        auto held = profile.missions;
        engine::WaitFor(profile.Read());
        // Identity again: a reload must not swap in newly drawn missions, which would throw away
        // progress made on the current ones.
        EXPECT_EQ(profile.missions, held);
    }
}

TEST_F(CloudSave, CreatingTheProfileReportsTheCharacterCatalogueLoaded) {
    // The catalogue is shared between tests, so it is emptied first to make sure that
    // CreateProfile is what loads it, and emptied again at the end.
    CharacterDatabase::Clear();
    ASSERT_FALSE(CharacterDatabase::loaded());
    CreateProfile();
    EXPECT_TRUE(CharacterDatabase::loaded());
    CharacterDatabase::Clear();
}

TEST_F(CloudSave, StoredValuesAreKeptWithinTheirRange) {
    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    // The stored texts are loaded into a new profile, act changes it, and check looks at the
    // result. A null missions pointer means that nothing is stored under Missions.
    struct Case {
        const char* what;
        const char* saveData;
        const char* missions;
        std::function<void(PlayerData&)> act;
        std::function<void(const PlayerData&)> check;
    };
    const std::string sixMissions = [] {
        Json list = Json::array();
        // Gives targets of 500, 1000 and so on up to 3000, so a mission's target tells its place
        // in the list. Rewards run 2, 3, 4, 1, 2, 3.
        for (int i = 1; i <= 6; ++i) list.push_back({{"progress", 0}, {"max", 500 * i}, {"reward", i % 4 + 1}, {"missionType", 0}});
        return list.dump();
    }();
    const Case cases[] = {
        {"a stored count of 0 is no stock, and using up stock stops at none",
         R"({"consumables":{"COIN_MAG":0,"EXTRALIFE":1}})", nullptr,
         [](PlayerData& p) {
             p.Consume(ConsumableType::COIN_MAG);
             p.Consume(ConsumableType::EXTRALIFE);
             // The only unit is already used, so this call must neither go below zero nor leave an
             // entry with a count of 0; check expects an empty map.
             p.Consume(ConsumableType::EXTRALIFE);
         },
         [](const PlayerData& p) { EXPECT_TRUE(p.gameData.consumables.empty()); }},
        {"only real power-up kinds with units are stock",
         R"({"consumables":{"NONE":3,"MAX_COUNT":1,"SCORE_MULTIPLAYER":-4,"INVINCIBILITY":2}})", nullptr,
         [](PlayerData& p) {
             // These two values are not kinds of stock. Adding them must have no effect, just as
             // their stored counts are dropped on loading.
             p.Add(ConsumableType::NONE);
             p.Add(ConsumableType::MAX_COUNT);
         },
         [](const PlayerData& p) {
             EXPECT_EQ(p.gameData.consumables, (std::map<ConsumableType, int32_t>{{ConsumableType::INVINCIBILITY, 2}}));
         }},
        {"stock stops at the top of its range", R"({"consumables":{"EXTRALIFE":2147483647}})", nullptr,
         [](PlayerData& p) { p.Add(ConsumableType::EXTRALIFE); },
         [&](const PlayerData& p) { EXPECT_EQ(p.gameData.consumables.at(ConsumableType::EXTRALIFE), top); }},
        {"a huge reward fills the premium balance to the top", R"({"premium":10})",
         R"([{"progress":5,"max":5,"reward":2147483647,"isComplete":true,"missionType":4}])",
         [](PlayerData& p) { p.ClaimMission(*p.missions.front()); },
         [&](const PlayerData& p) { EXPECT_EQ(p.gameData.premium, top); }},
        {"a negative reward takes nothing", R"({"premium":10})",
         R"([{"progress":5,"max":5,"reward":-5,"isComplete":true,"missionType":4}])",
         [](PlayerData& p) { p.ClaimMission(*p.missions.front()); },
         [](const PlayerData& p) { EXPECT_EQ(p.gameData.premium, 10); }},
        {"six stored missions give the first three", "{}", sixMissions.c_str(), [](PlayerData&) {},
         [](const PlayerData& p) {
             // An assertion that stops the check, because the loop below indexes three missions.
             ASSERT_EQ(p.missions.size(), 3u);
             for (size_t i = 0; i < 3; ++i) EXPECT_EQ(p.missions[i]->max, 500.0f * static_cast<float>(i + 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerData::SignOut();
        // Removes what the previous case saved, above all its Missions, which a case with a null
        // pointer would otherwise load.
        cloud->stored.clear();
        cloud->stored["saveData"] = c.saveData;
        if (c.missions) cloud->stored["Missions"] = c.missions;
        PlayerData& profile = CreateProfile();
        c.act(profile);
        c.check(profile);
        WaitForSaves();
        // What is stored afterwards reads back as the profile in memory.
        EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]), profile.gameData);
    }
}

TEST_F(CloudSave, AFailedLoadIsRetriedWithAGrowingDelayUntilOneSucceeds) {
    cloud->stored["saveData"] = SaveDocument::WriteGameData(StoredRecord());
    cloud->failLoads = "no network";
    PlayerData& profile = CreateProfile();
    EXPECT_FALSE(profile.isSynced());
    profile.gameData.coins = 25100;  // played on the starting profile meanwhile

    // The wait starts with the first call after the failure and doubles up to a minute.
    double now = 1000.0;
    std::vector<double> waits;
    for (int retry = 0; retry < 8; ++retry) {
        // The first call after a failure only notes the time, so the retries below are measured
        // from now.
        profile.RetryLoadIfDue(now);
        const size_t loads = cloud->loads.size();
        double waited = 0.0;
        // The limit of 120 seconds, twice the longest wait, ends the loop if no retry comes.
        while (cloud->loads.size() == loads && waited < 120.0) {
            // Steps of a quarter second are exact in binary, so the sums can be compared with
            // whole seconds without a tolerance.
            waited += 0.25;
            profile.RetryLoadIfDue(now + waited);
        }
        waits.push_back(waited);
        now += waited;
        // Lets the retry's load fail before the next round; only then does the next call begin a
        // new wait.
        Drain();
        EXPECT_FALSE(profile.isSynced());
    }
    // The wait doubles from 2 to 32 seconds; the next would be 64 and is cut to 60, where it
    // stays.
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 60, 60, 60}));
    EXPECT_EQ(profile.gameData.coins, 25100) << "a failed retry does not reset the profile again";
    EXPECT_TRUE(cloud->saves.empty());

    // The service is back: the next retry brings the stored profile, and saving goes on.
    cloud->failLoads.clear();
    // Starts the wait after the last failure. The call after it comes 60 seconds later, just
    // enough for the longest delay.
    profile.RetryLoadIfDue(now);
    profile.RetryLoadIfDue(now + 60.0);
    Drain();
    EXPECT_TRUE(profile.isSynced());
    EXPECT_EQ(profile.gameData, StoredRecord());
    const size_t loads = cloud->loads.size();
    profile.RetryLoadIfDue(now + 1000.0);
    EXPECT_EQ(cloud->loads.size(), loads) << "no more retries once synced";
    profile.Add(ConsumableType::COIN_MAG);
    WaitForSaves();
    EXPECT_EQ(SaveDocument::ReadGameData(cloud->stored["saveData"]).consumables.at(ConsumableType::COIN_MAG), 1);
}

TEST_F(CloudSave, TheNotSyncedMarkShowsUntilALoadSucceeds) {
    engine::Time::Reset();
    engine::World world;
    engine::Engine engine{world};
    // The objects are put together between BeginAssembly and EndAssembly, so the mark has its text
    // assigned before the first step runs.
    world.BeginAssembly();
    auto& canvas = world.CreateObject("Canvas");
    auto& text = canvas.AddComponent<engine::Text>();
    canvas.AddComponent<CloudSyncMark>().text = &text;
    world.EndAssembly();

    engine.Step();
    EXPECT_EQ(text.text, "") << "no profile, nothing to sync";

    cloud->failLoads = "no network";
    CreateProfile();
    engine.Step();
    EXPECT_EQ(text.text, "not synced");
    // Goes past the first delay of 2 seconds, so one retry is sent; Drain then delivers its
    // failure.
    engine.Advance(3.0);
    Drain();
    EXPECT_EQ(text.text, "not synced") << "the first retry failed as well";
    EXPECT_GE(cloud->loads.size(), 2u);

    cloud->failLoads.clear();
    engine.Advance(5.0);  // past the second retry
    Drain();
    // The load completes while the queue drains, and the mark needs another frame to notice and
    // clear its text.
    engine.Step();
    EXPECT_EQ(text.text, "");
    EXPECT_TRUE(PlayerData::instance()->isSynced());
}
