/*
 * Checks the rules a player's profile keeps: the values a new record starts with, the counting of
 * power-ups, the order and length of the score table, and the paying and replacing of missions.
 * Tests that look at saving take their profile from CreateProfile, call WaitForSaves and then
 * inspect what reached the fixture's cloud, since a change can return before its save is done.
 * Tests of plain bookkeeping build a bare PlayerData and compare its fields directly. Two helpers
 * read and fill the score table without going through InsertScore.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ProfileFixture.h"
#include "game/PlayerData/GameData.h"

using namespace game;

namespace {

using Profile = ProfileFixture;

std::vector<int> Scores(const GameData& data) {
    std::vector<int> scores;
    for (const auto& entry : data.highscores) scores.push_back(entry.score);
    return scores;
}

// Stores the table as given, with no sorting and no limit of ten, so callers must pass the scores
// highest first for the binary search to work. A score of 900 gets the name "p900".
void SetScores(PlayerData& profile, std::vector<int> scores) {
    profile.gameData.highscores.clear();
    for (int score : scores) profile.gameData.highscores.push_back({"p" + std::to_string(score), score});
}

}  // namespace

TEST(GameDataDefaults, ANewRecordIsTheUntouchedProfile) {
    GameData data;
    EXPECT_EQ(data.coins, 25000);
    EXPECT_EQ(data.premium, 0);
    EXPECT_TRUE(data.characters.empty());
    EXPECT_TRUE(data.themes.empty());
    EXPECT_TRUE(data.consumables.empty());
    EXPECT_EQ(data.usedHeadAccessory, -1);
    EXPECT_EQ(data.usedNeckAccessory, -1);
    EXPECT_EQ(data.usedHandAccessory, -1);
    EXPECT_TRUE(data.tutorialDone);
    EXPECT_FALSE(data.inputNameDone);
    EXPECT_FALSE(data.licenceAccepted);
    EXPECT_EQ(data.previousName, "Quillan");
    EXPECT_EQ(data.email, "");
    // The lowest float marks a volume that was never set; 0 could not, as it is a usable level.
    for (float volume : {data.masterVolume, data.musicVolume, data.masterSFXVolume})
        EXPECT_EQ(volume, std::numeric_limits<float>::lowest());
    EXPECT_EQ(GameData::s_Version, 12);
}

TEST_F(Profile, PowerUpStockCountsAndSavesOnlyWhenItChanges) {
    PlayerData& profile = CreateProfile();
    profile.Consume(ConsumableType::INVINCIBILITY);
    WaitForSaves();
    EXPECT_TRUE(cloud->saves.empty()) << "consuming a kind that is not owned changes nothing and saves nothing";

    profile.Add(ConsumableType::EXTRALIFE);
    EXPECT_EQ(profile.gameData.consumables.at(ConsumableType::EXTRALIFE), 1);
    profile.Add(ConsumableType::EXTRALIFE);
    // The stock runs 1, 2, 1 and then the entry is erased, so a reader must test for the key
    // before using at().
    profile.Consume(ConsumableType::EXTRALIFE);
    profile.Consume(ConsumableType::EXTRALIFE);
    EXPECT_FALSE(profile.gameData.consumables.contains(ConsumableType::EXTRALIFE))
        << "the last unit removes the kind rather than leaving 0";
    WaitForSaves();
    EXPECT_FALSE(cloud->saves.empty());
    EXPECT_EQ(cloud->stored.at("saveData").find("EXTRALIFE"), std::string::npos);
}

TEST_F(Profile, OwnedItemsAreAppendedAsTheyCome) {
    PlayerData profile;
    profile.AddCharacter("Quillan");
    // Adding does not look for duplicates; a caller that wants an item owned once has to check
    // first.
    profile.AddCharacter("Quillan");
    profile.AddTheme("Day");
    profile.AddHeadAccessory("Cap");
    profile.AddNeckAccessory("Scarf");
    profile.AddHandAccessory("Glove");
    EXPECT_EQ(profile.gameData.characters, (std::vector<std::string>{"Quillan", "Quillan"}));
    EXPECT_EQ(profile.gameData.themes, std::vector<std::string>{"Day"});
    EXPECT_EQ(profile.gameData.characterHeadAccessories, std::vector<std::string>{"Cap"});
    EXPECT_EQ(profile.gameData.characterNeckAccessories, std::vector<std::string>{"Scarf"});
    EXPECT_EQ(profile.gameData.characterHandAccessories, std::vector<std::string>{"Glove"});
}

TEST_F(Profile, ScorePlaceIsTheClassicBinarySearch) {
    struct Case {
        std::vector<int> table;
        int score;
        int place;
    };
    // With inclusive bounds 0 and 3 the first middle is index 1, which ends the search for 700
    // there. For 800 the search goes left of index 1, finds 900 larger and settles on 1. A score
    // below the whole table gets the table's size, 4.
    const Case cases[] = {
        {{}, 500, 0},
        {{900, 700, 700, 100}, 700, 1},  // the first middle examined is an equal entry
        {{900, 700, 700, 100}, 950, 0},
        {{900, 700, 700, 100}, 50, 4},
        {{900, 700, 700, 100}, 800, 1},
        {{900, 700, 500, 300, 100}, 300, 3},
    };
    PlayerData profile;
    for (const Case& c : cases) {
        SetScores(profile, c.table);
        EXPECT_EQ(profile.GetScorePlace(c.score), c.place) << c.score;
    }
}

TEST_F(Profile, InsertScoreKeepsTheBestTen) {
    PlayerData profile;
    SetScores(profile, {900, 700, 700, 100});
    profile.InsertScore(700, "new");
    EXPECT_EQ(Scores(profile.gameData), (std::vector<int>{900, 700, 700, 700, 100}));
    EXPECT_EQ(profile.gameData.highscores[1].name, "new") << "in front of both stored 700 entries";

    SetScores(profile, {1000, 950, 900, 850, 800, 750, 700, 650, 600, 550});
    auto before = profile.gameData.highscores;
    // The table is full and 500 is below its last entry, 550, so nothing changes. The 875 after it
    // takes place 3 and pushes 550 out.
    profile.InsertScore(500, "low");
    EXPECT_EQ(profile.gameData.highscores, before);
    profile.InsertScore(875, "mid");
    EXPECT_EQ(Scores(profile.gameData), (std::vector<int>{1000, 950, 900, 875, 850, 800, 750, 700, 650, 600}));
}

TEST_F(Profile, ClaimingPaysTheRewardAndAppendsAFreshMission) {
    PlayerData& profile = CreateProfile();
    ASSERT_EQ(profile.missions.size(), 3u);
    // These shared pointers keep the claimed mission alive after the profile drops it, so its
    // reward can still be read below.
    auto first = profile.missions[0];
    auto second = profile.missions[1];
    auto third = profile.missions[2];
    int premium = profile.gameData.premium;

    // The claimed mission leaves the middle, the third moves up to index 1 and a new one is
    // appended, which keeps the count at three.
    profile.ClaimMission(*second);
    ASSERT_EQ(profile.missions.size(), 3u);
    EXPECT_EQ(profile.missions[0], first);
    EXPECT_EQ(profile.missions[1], third);
    EXPECT_NE(profile.missions[2], second);
    EXPECT_EQ(profile.gameData.premium, premium + second->reward);

    // A second claim of the same mission (a stale row) pays nothing.
    profile.ClaimMission(*second);
    EXPECT_EQ(profile.gameData.premium, premium + second->reward);
    WaitForSaves();
    EXPECT_EQ(cloud->SentProfiles().size(), 1u);
}

TEST_F(Profile, MissionCountIsToppedUpButNeverCut) {
    PlayerData profile;
    profile.CheckMissionsCount();
    EXPECT_EQ(profile.missions.size(), 3u);
    profile.AddMission();
    profile.CheckMissionsCount();
    EXPECT_EQ(profile.missions.size(), 4u);
}

TEST_F(Profile, AnyMissionCompleteLooksAtEveryMission) {
    PlayerData profile;
    profile.CheckMissionsCount();
    EXPECT_FALSE(profile.AnyMissionComplete());
    // The last mission is the one completed, so a check that stopped at the first would fail here.
    // Progress equal to max already counts as complete.
    profile.missions[2]->progress = profile.missions[2]->max;
    EXPECT_TRUE(profile.AnyMissionComplete());
}
