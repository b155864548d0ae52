/*
 * Checks the JSON text that profiles and missions are stored as, in both directions. Records go
 * through WriteGameData and ReadGameData, mission lists through WriteMissions and ReadMissions,
 * and the results are compared with what went in. Reading has three outcomes: a usable value, with
 * defaults for members that are absent; an empty result for a mission list that cannot be
 * restored; and an UnreadableDocument exception for text of the wrong shape. Numbers that JSON
 * cannot express are replaced when written, so that a saved profile can be loaded again.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "game/Missions/MissionBase.h"
#include "game/PlayerData/SaveDocument.h"
#include "tests/support/CapturedLog.h"

using namespace game;
using namespace tarnwick_test;
using Json = nlohmann::json;

namespace {

// Every field away from its default, so that a field the writer or reader forgets shows.
GameData FullRecord() {
    GameData data;
    data.mScore = 1;
    data.wScore = 2;
    data.dScore = 3;
    data.inputNameDone = true;
    data.email = "ada@example.org";
    data.instagram = "@ada";
    data.coins = 123;
    data.premium = 45;
    data.consumables = {{ConsumableType::COIN_MAG, 2}, {ConsumableType::EXTRALIFE, 7}};
    data.characters = {"Quillan", "Rook"};
    data.usedCharacter = 1;
    data.usedHeadAccessory = 0;
    data.usedNeckAccessory = 2;
    data.usedHandAccessory = 1;
    data.characterHeadAccessories = {"Cap"};
    data.characterNeckAccessories = {"Scarf", "Chain"};
    data.characterHandAccessories = {"Glove"};
    data.themes = {"Day", "Night"};
    data.usedTheme = 1;
    // The quotes inside the second name make the writer escape them and the reader undo it.
    data.highscores = {{"Ada", 900}, {"Ada \"the fast\"", 700}};
    data.previousName = "Ada";
    data.tutorialDone = false;
    data.masterVolume = -12.5f;
    // 0.1 has no exact binary form, so the text must carry enough digits to give back the same
    // float.
    data.musicVolume = 0.1f;
    data.masterSFXVolume = std::numeric_limits<float>::lowest();
    data.ftueLevel = 2;
    data.rank = 9;
    data.licenceAccepted = true;
    return data;
}

}  // namespace

TEST(SaveDocument, EveryFieldRoundTrips) {
    GameData data = FullRecord();
    EXPECT_EQ(SaveDocument::ReadGameData(SaveDocument::WriteGameData(data)), data);
    // The untouched record has to survive too, with its empty lists and its three volumes at the
    // lowest float.
    EXPECT_EQ(SaveDocument::ReadGameData(SaveDocument::WriteGameData(GameData{})), GameData{});
}

TEST(SaveDocument, TheProfileIsOneCompactObjectWithAMemberPerField) {
    std::string text = SaveDocument::WriteGameData(FullRecord());
    // These searches prove compactness only because no text in FullRecord contains a line break, a
    // tab or a colon followed by a space. Keep that in mind when changing its values.
    EXPECT_EQ(text.find_first_of("\n\t"), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    Json document = Json::parse(text);
    const char* fields[] = {"mScore", "wScore", "dScore", "inputNameDone", "email", "instagram", "coins",
                            "premium", "consumables", "characters", "usedCharacter", "usedHeadAccessory",
                            "usedNeckAccessory", "usedHandAccessory", "characterHeadAccessories",
                            "characterNeckAccessories", "characterHandAccessories", "themes", "usedTheme",
                            "highscores", "previousName", "tutorialDone", "masterVolume", "musicVolume",
                            "masterSFXVolume", "ftueLevel", "rank", "licenceAccepted", "showGhost"};
    // The equal size together with the loop below proves that the members are exactly these 29:
    // none is missing and none is extra. A new field must be added to this list.
    EXPECT_EQ(document.size(), std::size(fields));
    for (const char* field : fields) EXPECT_TRUE(document.contains(field)) << field;
    // Power-ups are keyed by the name of their kind, not by its number, so renaming a kind would
    // make stored profiles unreadable.
    EXPECT_EQ(document["consumables"], Json::parse(R"({"COIN_MAG":2,"EXTRALIFE":7})"));
    EXPECT_EQ(document["highscores"][0], Json::parse(R"({"name":"Ada","score":900})"));
    // The parser yields a double; narrowed to float it must be the exact marker, because an unset
    // volume is recognised by equality.
    EXPECT_EQ(static_cast<float>(document["masterSFXVolume"].get<double>()), std::numeric_limits<float>::lowest());
}

TEST(SaveDocument, AnUnsetVolumeReadsBackWhateverDigitsTheWriterUsed) {
    // Read as doubles, the rounded spellings lie slightly beyond the lowest float, for example
    // -3.4028235e38 against -3.40282346638...e38. They must round onto it rather than be rejected
    // as out of range or clamped to the quietest level.
    for (const char* digits : {"-3.4028235E+38", "-3.40282347E+38", "-3.4028234663852886e+38", "-3.4028235e38"}) {
        GameData data = SaveDocument::ReadGameData(std::string(R"({"musicVolume":)") + digits + "}");
        EXPECT_EQ(data.musicVolume, std::numeric_limits<float>::lowest()) << digits;
    }
    EXPECT_EQ(SaveDocument::ReadGameData(R"({"masterVolume":-20})").masterVolume, -20.0f);
}

// JSON has no infinity or NaN: such a volume would be written as null and the profile would
// not load any more. Volumes stay within the mixer's range; NaN counts as never set.
TEST(SaveDocument, NoVolumeIsWrittenThatCannotBeReadBack) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float level;
        float stored;
    };
    // Levels are limited to -80 through 20, so 35 is stored as 20 and -300 as -80. The marker for
    // an unset volume lies far below -80 and must still pass unchanged, so it has to be told apart
    // before the limit is applied.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), GameData::k_VolumeNotSet},
        {inf, 20.0f},
        {-inf, -80.0f},
        {-300.0f, -80.0f},
        {35.0f, 20.0f},
        {GameData::k_VolumeNotSet, GameData::k_VolumeNotSet},
        {-12.5f, -12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GameData data = FullRecord();
        data.masterVolume = data.musicVolume = data.masterSFXVolume = c.level;
        const std::string text = SaveDocument::WriteGameData(data);
        // The search covers the whole text, which works because no name or other text in
        // FullRecord contains "null".
        EXPECT_EQ(text.find("null"), std::string::npos) << text;
        GameData back = SaveDocument::ReadGameData(text);
        EXPECT_EQ(back.masterVolume, c.stored);
        EXPECT_EQ(back.musicVolume, c.stored);
        EXPECT_EQ(back.masterSFXVolume, c.stored);
        // The expected record gets the limited levels, so the comparison of whole records covers
        // every other field as well.
        data.masterVolume = data.musicVolume = data.masterSFXVolume = c.stored;
        EXPECT_EQ(back, data) << "the rest of the profile is untouched";
    }

    // A mission's figures too.
    auto mission = MissionBase::GetNewMissionFromType(MissionType::SLIDING);
    // Missions follow rules of their own: a progress that is not a number becomes 0, and an
    // infinite max becomes the largest float instead of a mixer limit.
    mission->progress = std::numeric_limits<float>::quiet_NaN();
    mission->max = inf;
    mission->reward = 2;
    const std::string missions = SaveDocument::WriteMissions({mission});
    EXPECT_EQ(missions.find("null"), std::string::npos) << missions;
    auto restored = SaveDocument::ReadMissions(missions);
    // The result is empty when a list cannot be restored, so it is tested before it is
    // dereferenced.
    ASSERT_TRUE(restored);
    EXPECT_EQ((*restored)[0]->progress, 0.0f);
    EXPECT_EQ((*restored)[0]->max, std::numeric_limits<float>::max());
}

// What an older build wrote for a non-finite float.
TEST(SaveDocument, AFloatStoredAsNullKeepsItsDefaultWithAWarning) {
    CapturedLog log;
    // Only the null volumes fall back to their defaults; the coins and the valid -6 beside them
    // are still read. A null in an integer field is treated more strictly and refuses the whole
    // profile.
    GameData data = SaveDocument::ReadGameData(R"({"coins":10,"masterVolume":-6,"musicVolume":null,"masterSFXVolume":null})");
    EXPECT_EQ(data.coins, 10);
    EXPECT_EQ(data.masterVolume, -6.0f);
    EXPECT_EQ(data.musicVolume, GameData::k_VolumeNotSet);
    EXPECT_EQ(data.masterSFXVolume, GameData::k_VolumeNotSet);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"musicVolume\" holds no number"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"masterSFXVolume\" holds no number"));

    // A null progress is read as 0 here, whereas a mission with no progress member at all is
    // refused.
    auto missions = SaveDocument::ReadMissions(R"([{"progress":null,"max":500,"reward":2,"missionType":0}])");
    ASSERT_TRUE(missions);
    EXPECT_EQ((*missions)[0]->progress, 0.0f);
    EXPECT_EQ((*missions)[0]->max, 500.0f);
}

TEST(SaveDocument, MissingMembersKeepTheirDefaultsAndUnknownOnesAreIgnored) {
    // A null text counts as absent, and "skin" and "version" match no field and are passed over.
    // The expected record is therefore a default one with two changes, and comparing the whole
    // shows that nothing else moved.
    GameData data = SaveDocument::ReadGameData(
        R"({"coins":10,"consumables":{"EXTRALIFE":2},"email":null,"instagram":null,"skin":"gold","version":11})");
    GameData expected;
    expected.coins = 10;
    expected.consumables = {{ConsumableType::EXTRALIFE, 2}};
    EXPECT_EQ(data, expected);
    EXPECT_FALSE(data.licenceAccepted) << "a record from before the terms flag";
}

TEST(SaveDocument, StoredTextThatIsNotAProfileIsRefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Values are never converted to fit: "250" is not taken as 250, 2.5 is not cut to 2, and
    // 4294967296, which is 2 to the power 32, does not wrap to 0. A null list is refused although
    // a null email is accepted. For nested values the reason gives the path, such as
    // "highscores.score".
    const Case cases[] = {
        {R"({"coins":250)", "not valid JSON"},
        {"", "not valid JSON"},
        {R"([1,2])", "not a JSON object"},
        {"null", "not a JSON object"},
        {R"({"coins":"250"})", "\"coins\" is not a 32-bit integer"},
        {R"({"coins":2.5})", "\"coins\" is not a 32-bit integer"},
        {R"({"coins":4294967296})", "\"coins\" is not a 32-bit integer"},
        {R"({"coins":null})", "\"coins\" is not a 32-bit integer"},
        {R"({"tutorialDone":1})", "\"tutorialDone\" is not true or false"},
        {R"({"email":5})", "\"email\" is not a text"},
        {R"({"characters":null})", "\"characters\" is not a list of texts"},
        {R"({"themes":["Day",3]})", "\"themes\" is not a list of texts"},
        {R"({"highscores":null})", "\"highscores\" is not a list of scores"},
        {R"({"highscores":[{"name":"a","score":"9"}]})", "\"highscores.score\" is not a 32-bit integer"},
        {R"({"consumables":null})", "\"consumables\" is not an object"},
        {R"({"consumables":{"SHIELD":1}})", "unknown power-up \"SHIELD\""},
        {R"({"consumables":{"COIN_MAG":"1"}})", "\"consumables.COIN_MAG\" is not a 32-bit integer"},
        {R"({"musicVolume":"loud"})", "\"musicVolume\" is not a number"},
    };
    for (const Case& c : cases) {
        try {
            SaveDocument::ReadGameData(c.text);
            // Reached only when the text was read without an exception. It is a non-fatal failure,
            // so the remaining cases still run.
            ADD_FAILURE() << "read: " << c.text;
        } catch (const UnreadableDocument& e) {
            // Only a part of the message is compared, which leaves its other wording free to
            // change.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.text << " -> " << e.what();
        }
    }
}

TEST(SaveDocument, MissionsRoundTripWithTheirKinds) {
    std::vector<std::shared_ptr<MissionBase>> missions;
    for (auto type : {MissionType::SLIDING, MissionType::OBSTACLE_JUMP, MissionType::PICKUP}) {
        auto mission = MissionBase::GetNewMissionFromType(type);
        mission->max = 75;
        mission->reward = 3;
        // 80.25 is exact in binary, so it can be compared with ==. It is also above the max of 75,
        // which is why the stored text says isComplete is true.
        mission->progress = 80.25f;
        missions.push_back(mission);
    }
    std::string text = SaveDocument::WriteMissions(missions);
    // The kind is stored as its number, 3 for SLIDING, so renumbering the kinds would turn stored
    // missions into others.
    EXPECT_EQ(Json::parse(text)[0],
              Json::parse(R"({"progress":80.25,"max":75.0,"reward":3,"isComplete":true,"missionType":3})"));

    auto restored = SaveDocument::ReadMissions(text);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*restored)[i]->GetMissionType(), missions[i]->GetMissionType());
        EXPECT_EQ((*restored)[i]->progress, 80.25f);
        EXPECT_EQ((*restored)[i]->max, 75.0f);
        EXPECT_EQ((*restored)[i]->reward, 3);
    }
}

TEST(SaveDocument, MissionListsWithoutKindsAreNotRestoredAndBrokenOnesAreRefused) {
    // A list without kinds is no error: the result is empty and nothing is thrown. One entry
    // without a kind is enough to give up the whole list, as the second case shows, and an empty
    // list gives the same result.
    EXPECT_FALSE(SaveDocument::ReadMissions(R"([{"progress":1,"max":500,"reward":2,"isComplete":false}])"));
    EXPECT_FALSE(SaveDocument::ReadMissions(
        R"([{"progress":1,"max":500,"reward":2,"missionType":0},{"progress":1,"max":500,"reward":2}])"));
    EXPECT_FALSE(SaveDocument::ReadMissions("[]"));
    // In order: text cut off, an object and a null instead of a list, an entry that is not an
    // object, the unknown kind 7, a reward given as text, a max of 0 and a missing progress. These
    // throw, so a caller can tell damaged text from a list that merely lacks kinds.
    for (const char* broken : {R"([{"progress":1,"max":500)", "{}", "null", R"([5])",
                               R"([{"progress":1,"max":500,"reward":2,"missionType":7}])",
                               R"([{"progress":1,"max":500,"reward":"2","missionType":1}])",
                               R"([{"progress":1,"max":0,"reward":2,"missionType":1}])",
                               R"([{"max":500,"reward":2,"missionType":1}])"}) {
        EXPECT_THROW(SaveDocument::ReadMissions(broken), UnreadableDocument) << broken;
    }
}
