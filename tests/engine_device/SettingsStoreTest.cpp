/*
 * Checks SettingsStore against a real folder: one store sets values, and a second store built on
 * the same folder reads them back, so the answer comes from the file and not from memory. Several
 * tests write the file or its neighbours by hand first, to pin down what loading does with a stale
 * temporary file, damaged content or values of the wrong type. Where loading or saving should
 * complain, or stay silent, a CapturedLog made before the store collects the messages.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/device/SettingsStore.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/QuietLog.h"
#include "tests/support/TempFolder.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

// GoogleTest builds a new fixture for each test, so no settings file carries over from one test to
// the next.
class SettingsStoreTest : public ::testing::Test {
protected:
    QuietLog quiet;

    std::filesystem::path SettingsFile() const { return folder / std::string(SettingsStore::k_FileName); }

    TempFolder folder;
};

TEST_F(SettingsStoreTest, ValuesSurviveSaveAndReload) {
    {
        // The inner scope closes this store before the file is read again, so the two stores never
        // overlap.
        SettingsStore settings(folder.Path());
        settings.SetString("PlayerUsername", "runner_01");
        settings.SetString("LastWatchTime", "3/14/2025 9:26:53 PM");
        // Key and value both hold characters that JSON must escape, and the value looks like JSON
        // itself. It has to come back as plain text, not as a nested object.
        settings.SetString("Quotes \"and\" \\ slashes\n", "Zoë ☃ {\"json\": true}");
        settings.SetString("Empty", "");
        settings.SetInt("Score", -1234);
        ASSERT_TRUE(settings.Save());
    }
    SettingsStore reloaded(folder.Path());
    EXPECT_EQ(reloaded.GetString("PlayerUsername"), "runner_01");
    EXPECT_EQ(reloaded.GetString("LastWatchTime"), "3/14/2025 9:26:53 PM");
    EXPECT_EQ(reloaded.GetString("Quotes \"and\" \\ slashes\n"), "Zoë ☃ {\"json\": true}");
    EXPECT_TRUE(reloaded.HasKey("Empty"));
    // A stored empty string counts as a value, so the default is not used. Only a missing key,
    // such as PlayerName below, falls back to it.
    EXPECT_EQ(reloaded.GetString("Empty", "default"), "");
    EXPECT_EQ(reloaded.GetInt("Score"), -1234);
    EXPECT_EQ(reloaded.GetString("Score"), "-1234");
    EXPECT_FALSE(reloaded.HasKey("PlayerName"));
    EXPECT_EQ(reloaded.GetString("PlayerName", "AAA"), "AAA");
    // The mode is octal: the owner may read and write, group and others get nothing.
    EXPECT_EQ(ModeOf(SettingsFile()), 0600u);
}

TEST_F(SettingsStoreTest, DeletionsArePersistedToo) {
    {
        SettingsStore settings(folder.Path());
        settings.SetString("PlayerUsername", "runner_01");
        settings.SetString("PlayerPassword", "legacy");
        settings.SetString("LastWatchTime", "now");
        ASSERT_TRUE(settings.Save());
        // The password is already on disk from the first save, so the second save must really drop
        // it from the file. Deleting a key that was never set must not make that save fail.
        settings.DeleteKey("PlayerPassword");
        settings.DeleteKey("NeverThere");
        ASSERT_TRUE(settings.Save());
    }
    {
        SettingsStore settings(folder.Path());
        EXPECT_FALSE(settings.HasKey("PlayerPassword"));
        EXPECT_EQ(settings.GetString("PlayerUsername"), "runner_01");
        settings.DeleteAll();
        ASSERT_TRUE(settings.Save());
    }
    SettingsStore emptied(folder.Path());
    EXPECT_FALSE(emptied.HasKey("PlayerUsername"));
    EXPECT_FALSE(emptied.HasKey("LastWatchTime"));
}

TEST_F(SettingsStoreTest, PendingChangesAreSavedWhenTheStoreCloses) {
    { SettingsStore(folder.Path()).SetString("PlayerUsername", "runner_01"); }
    // The line above never calls Save. Its temporary store is destroyed at the end of the
    // statement, and that alone must write the change.
    EXPECT_EQ(SettingsStore(folder.Path()).GetString("PlayerUsername"), "runner_01");
}

TEST_F(SettingsStoreTest, IntegersReadFromTextOrFallBackToTheDefault) {
    struct Case {
        const char* text;
        int expected;
    };
    // The default passed below is -1, so a row expecting -1 means the text was refused. Spaces
    // around a number are accepted, but "12abc" is refused whole instead of being read as 12.
    // 2147483647 is the largest 32-bit int, and 99999999999 does not fit.
    const Case cases[] = {
        {"42", 42},         {"-7", -7},           {" 15 ", 15},         {"2147483647", 2147483647},
        {"", -1},           {"abc", -1},          {"12abc", -1},        {"1.5", -1},
        {"99999999999", -1}, {"0x10", -1},
    };
    SettingsStore settings(folder.Path());
    for (const Case& c : cases) {
        settings.SetString("Score", c.text);
        EXPECT_EQ(settings.GetInt("Score", -1), c.expected) << "text \"" << c.text << "\"";
    }
    EXPECT_EQ(settings.GetInt("Missing", 0), 0);
}

TEST_F(SettingsStoreTest, LeftoverTemporaryFileFromACrashIsIgnoredAndReplaced) {
    {
        SettingsStore settings(folder.Path());
        settings.SetString("PlayerUsername", "runner_01");
        ASSERT_TRUE(settings.Save());
    }
    // A crash in the middle of the next save left half a temporary file behind.
    std::filesystem::path temporary = SettingsFile();
    temporary += ".tmp";
    // The cut-off text names the same key with another value, so reading this file by mistake
    // would show up in the checks below.
    WriteText(temporary, "{\"PlayerUsername\": \"half-writ");

    CapturedLog capture;
    SettingsStore settings(folder.Path());
    EXPECT_EQ(settings.GetString("PlayerUsername"), "runner_01");
    // A leftover temporary file is not damage to the settings, so loading stays silent about it.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0u);

    settings.SetString("PlayerUsername", "runner_02");
    ASSERT_TRUE(settings.Save());
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(SettingsStore(folder.Path()).GetString("PlayerUsername"), "runner_02");
}

TEST_F(SettingsStoreTest, DamagedFileReadsAsEmptyWithAWarningAndIsKeptUntilTheNextSave) {
    // The last entry passes its length because it starts with a zero byte, which would otherwise
    // end the string at once: 3 raw bytes, a space and the 7 letters of "garbage" make 11.
    const std::string damagedFiles[] = {
        "{\"PlayerUsername\": \"runner_01\", \"LastWat",  // cut short
        "",                                                // empty
        "not json at all",
        "[\"an\", \"array\"]",
        std::string("\x00\xff\xfe garbage", 11),
    };
    for (const std::string& damaged : damagedFiles) {
        SCOPED_TRACE(damaged);
        WriteText(SettingsFile(), damaged);
        std::filesystem::path badCopy = SettingsFile();
        badCopy += ".bad";
        // The previous round left its own copy here. Removing it means the copy checked below must
        // come from this round's load.
        std::filesystem::remove(badCopy);

        // The capture must exist before the store, because the warning comes while the damaged
        // file is being read.
        CapturedLog capture;
        SettingsStore settings(folder.Path());
        EXPECT_FALSE(settings.HasKey("PlayerUsername"));
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "damaged"));
        EXPECT_EQ(ReadText(SettingsFile()), damaged) << "the file must not be touched before a save";
        EXPECT_EQ(ReadText(badCopy), damaged);

        settings.SetString("PlayerUsername", "fresh");
        ASSERT_TRUE(settings.Save());
        EXPECT_EQ(SettingsStore(folder.Path()).GetString("PlayerUsername"), "fresh");
        EXPECT_EQ(ReadText(badCopy), damaged) << "the copy outlives the save";
    }
}

TEST_F(SettingsStoreTest, ValuesThatAreNotTextAreSkippedAndTheRestKept) {
    // Score is a bare JSON number here and is skipped. SetInt values survive a reload in the first
    // test, so they must be written as text.
    WriteText(SettingsFile(), R"({"PlayerName": "Ada", "Score": 17, "Nested": {"a": 1}})");
    CapturedLog capture;
    SettingsStore settings(folder.Path());
    EXPECT_EQ(settings.GetString("PlayerName"), "Ada");
    EXPECT_FALSE(settings.HasKey("Score"));
    EXPECT_FALSE(settings.HasKey("Nested"));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "not text"));
    // The skipped values would vanish at the next save, so a copy is kept even though the rest of
    // the file was usable.
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(SettingsStore::k_FileName) + ".bad")));
}

TEST_F(SettingsStoreTest, TextThatIsNotUtf8StillSaves) {
    SettingsStore settings(folder.Path());
    // The byte 0xFF never occurs in valid UTF-8, and JSON text must be valid UTF-8.
    settings.SetString("PlayerName", "bad \xff byte");
    settings.SetString("PlayerUsername", "runner_01");
    ASSERT_TRUE(settings.Save());
    SettingsStore reloaded(folder.Path());
    EXPECT_EQ(reloaded.GetString("PlayerUsername"), "runner_01");
    // The one bad byte comes back as the three bytes of U+FFFD, the replacement character, and the
    // text around it is unchanged.
    EXPECT_EQ(reloaded.GetString("PlayerName"), "bad \xEF\xBF\xBD byte");
}

TEST_F(SettingsStoreTest, AFailedSaveIsReportedAndKeepsTheChangesPending) {
    // The data folder's place is taken by a plain file, so nothing can be written there.
    WriteText(folder / "blocked", "");
    CapturedLog capture;
    SettingsStore settings(folder / "blocked");
    settings.SetString("PlayerUsername", "runner_01");
    EXPECT_FALSE(settings.Save());
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Could not save the settings"));
    EXPECT_EQ(settings.GetString("PlayerUsername"), "runner_01");

    // With the plain file gone nothing exists at this path, so the next save has to create the
    // folder itself.
    std::filesystem::remove(folder / "blocked");
    EXPECT_TRUE(settings.Save()) << "still pending, so a later save writes it";
    EXPECT_EQ(SettingsStore(folder / "blocked").GetString("PlayerUsername"), "runner_01");
}

}  // namespace
