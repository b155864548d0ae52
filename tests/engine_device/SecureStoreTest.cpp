/*
 * Checks that secrets are stored encrypted, survive a reload, and read as not saved once their
 * store or key is damaged, swapped or missing. The store file and the key file lie in the same
 * folder, and a test usually saves through one SecureStore, changes a file, and opens a new
 * SecureStore that has to read from disk. Failures show as an empty result with a log warning;
 * only a key file that cannot be read at all also blocks saving.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/device/SecureStore.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/QuietLog.h"
#include "tests/support/TempFolder.h"

using namespace engine;
using namespace tarnwick_test;
using namespace std::string_literals;

namespace {

const std::string k_Password = "Sup3r.Secret_pw";

class SecureStoreTest : public ::testing::Test {
protected:
    QuietLog quiet;

    static std::filesystem::path StoreFile(const TempFolder& where) {
        return where / std::string(SecureStore::k_FileName);
    }
    static std::filesystem::path KeyFile(const TempFolder& where) {
        return where / std::string(SecureStore::k_KeyFileName);
    }
    // The store is a temporary, so later objects can only get the password from the files. A
    // failed ASSERT here leaves just this helper: the test is marked as failed but carries on.
    void SavePassword() const { ASSERT_TRUE(SecureStore(folder.Path()).Set("PlayerPassword", k_Password)); }

    // True when no log line gives the password away.
    static bool LogKeepsTheSecret(const LogCapture& capture) {
        for (const LogLine& line : capture.Lines()) {
            if (line.text.find(k_Password) != std::string::npos) return false;
        }
        return true;
    }

    TempFolder folder;
};

TEST_F(SecureStoreTest, SecretsSurviveReloadAndAreNotStoredInTheClear) {
    {
        SecureStore secrets(folder.Path());
        EXPECT_FALSE(secrets.Get("PlayerPassword").has_value());
        ASSERT_TRUE(secrets.Set("PlayerPassword", k_Password));
        // The s suffix keeps the full length; as a plain C string the value would end at the zero
        // byte, after "second ".
        ASSERT_TRUE(secrets.Set("Other", "second \0 value with a zero"s));
        // An empty secret is still a saved one: it must come back as an empty string, not as a
        // missing value.
        ASSERT_TRUE(secrets.Set("Empty", ""));
    }
    SecureStore reloaded(folder.Path());
    EXPECT_EQ(reloaded.Get("PlayerPassword"), k_Password);
    EXPECT_EQ(reloaded.Get("Other"), "second \0 value with a zero"s);
    EXPECT_EQ(reloaded.Get("Empty"), "");
    EXPECT_FALSE(reloaded.Has("Missing"));

    // Both files are searched, so the password must not turn up beside the key either.
    const std::string onDisk = ReadText(StoreFile(folder)) + ReadText(KeyFile(folder));
    EXPECT_EQ(onDisk.find(k_Password), std::string::npos);
    EXPECT_EQ(onDisk.find("second"), std::string::npos);
}

TEST_F(SecureStoreTest, DeletionsArePersisted) {
    {
        SecureStore secrets(folder.Path());
        ASSERT_TRUE(secrets.Set("PlayerPassword", k_Password));
        ASSERT_TRUE(secrets.Set("Other", "x"));
        ASSERT_TRUE(secrets.Delete("PlayerPassword"));
        // Deleting a name that was never saved counts as success.
        EXPECT_TRUE(secrets.Delete("NeverThere"));
    }
    {
        SecureStore secrets(folder.Path());
        EXPECT_FALSE(secrets.Has("PlayerPassword"));
        EXPECT_EQ(secrets.Get("Other"), "x");
        ASSERT_TRUE(secrets.DeleteAll());
    }
    EXPECT_FALSE(SecureStore(folder.Path()).Has("Other"));
}

TEST_F(SecureStoreTest, KeyAndStoreAreReadableByTheOwnerOnly) {
    const mode_t previous = ::umask(0);  // even a permissive umask must not loosen them
    SecureStore secrets(folder / "data");
    // The result is kept and asserted only after the old umask is back: a failed ASSERT returns at
    // once and would leave the open umask to the rest of the process.
    const bool saved = secrets.Set("PlayerPassword", k_Password);
    ::umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ModeOf(folder / "data" / std::string(SecureStore::k_KeyFileName)), 0600u);
    EXPECT_EQ(ModeOf(folder / "data" / std::string(SecureStore::k_FileName)), 0600u);
    EXPECT_EQ(ModeOf(folder / "data"), 0700u);
    // The key is stored as 32 raw bytes; the damaged-key test below relies on that length.
    EXPECT_EQ(std::filesystem::file_size(folder / "data" / std::string(SecureStore::k_KeyFileName)), 32u);
}

TEST_F(SecureStoreTest, AKeyFileOpenToOthersIsRestricted) {
    SavePassword();
    ::chmod(KeyFile(folder).c_str(), 0644);
    CapturedLog capture;
    // A key with loose permissions is still used: reading succeeds, the file is narrowed to 0600
    // and a warning tells of it.
    EXPECT_EQ(SecureStore(folder.Path()).Get("PlayerPassword"), k_Password);
    EXPECT_EQ(ModeOf(KeyFile(folder)), 0600u);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "readable by others"));
}

TEST_F(SecureStoreTest, AnyFlippedByteReadsAsNotSavedWithAWarning) {
    SavePassword();
    const std::string original = ReadText(StoreFile(folder));
    for (size_t i = 0; i < original.size(); ++i) {
        // Starts from the intact text each time, so exactly one byte is wrong per round.
        std::string tampered = original;
        // Flipping the lowest bit always changes the byte, for example 'a' (0x61) becomes '`'
        // (0x60). Some flips break the JSON itself and others only alter a name or a value, yet
        // each must end in the same warning.
        tampered[i] = static_cast<char>(tampered[i] ^ 0x01);
        WriteText(StoreFile(folder), tampered);

        CapturedLog capture;
        SecureStore secrets(folder.Path());
        EXPECT_FALSE(secrets.Get("PlayerPassword").has_value()) << "byte " << i << " of " << original;
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "cannot be read")) << "byte " << i;
        EXPECT_TRUE(LogKeepsTheSecret(capture));
    }
}

TEST_F(SecureStoreTest, ASecretMovedUnderAnotherNameDoesNotDecrypt) {
    {
        SecureStore secrets(folder.Path());
        ASSERT_TRUE(secrets.Set("PlayerPassword", k_Password));
        ASSERT_TRUE(secrets.Set("Decoy", "decoy"));
    }
    nlohmann::json document = nlohmann::json::parse(ReadText(StoreFile(folder)));
    // Copies the encrypted entry unchanged under another name. The key is the right one, so the
    // read can only fail because the encryption is bound to the name as well; otherwise "Decoy"
    // would reveal the password.
    document["entries"]["Decoy"] = document["entries"]["PlayerPassword"];
    WriteText(StoreFile(folder), document.dump());

    CapturedLog capture;
    SecureStore secrets(folder.Path());
    EXPECT_EQ(secrets.Get("PlayerPassword"), k_Password);
    EXPECT_FALSE(secrets.Get("Decoy").has_value());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "\"Decoy\" cannot be read"));
}

TEST_F(SecureStoreTest, AStoreFromAnotherDeviceReadsAsNotSaved) {
    SavePassword();
    TempFolder otherDevice;
    // Gives the other folder a key of its own. Only the store file is copied over it next, so
    // store and key no longer belong together.
    ASSERT_TRUE(SecureStore(otherDevice.Path()).Set("PlayerPassword", "theirs"));
    std::filesystem::copy_file(StoreFile(folder), StoreFile(otherDevice),
                               std::filesystem::copy_options::overwrite_existing);

    CapturedLog capture;
    SecureStore secrets(otherDevice.Path());
    EXPECT_FALSE(secrets.Get("PlayerPassword").has_value());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "another device"));
    EXPECT_TRUE(LogKeepsTheSecret(capture));

    // The other device carries on with its own key.
    ASSERT_TRUE(secrets.Set("PlayerPassword", "fresh"));
    // Read through a new object, to show that the replaced store was written with the key that was
    // already there.
    EXPECT_EQ(SecureStore(otherDevice.Path()).Get("PlayerPassword"), "fresh");
}

TEST_F(SecureStoreTest, AStoreWithoutItsKeyReadsAsNotSaved) {
    SavePassword();
    TempFolder keyless;
    // The key file stays behind, which must be reported differently from a key that does not fit.
    std::filesystem::copy_file(StoreFile(folder), StoreFile(keyless));
    CapturedLog capture;
    EXPECT_FALSE(SecureStore(keyless.Path()).Get("PlayerPassword").has_value());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "without the device key"));
}

TEST_F(SecureStoreTest, ATruncatedStoreReadsAsNotSavedAndIsKeptAside) {
    SavePassword();
    const std::string original = ReadText(StoreFile(folder));
    // Half of the JSON text cannot be parsed, so the store as a whole is damaged rather than a
    // single entry.
    WriteText(StoreFile(folder), original.substr(0, original.size() / 2));

    CapturedLog capture;
    SecureStore secrets(folder.Path());
    EXPECT_FALSE(secrets.Get("PlayerPassword").has_value());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "damaged"));
    std::filesystem::path badCopy = StoreFile(folder);
    badCopy += ".bad";
    // The damaged file is kept byte for byte under the added ".bad" ending, so the next save does
    // not destroy what was left of it.
    EXPECT_EQ(ReadText(badCopy), original.substr(0, original.size() / 2));

    ASSERT_TRUE(secrets.Set("PlayerPassword", "again"));
    EXPECT_EQ(SecureStore(folder.Path()).Get("PlayerPassword"), "again");
}

TEST_F(SecureStoreTest, ADamagedKeyReadsAsNotSavedAndIsReplacedOnTheNextSave) {
    SavePassword();
    const std::string key = ReadText(KeyFile(folder));
    // 20 bytes instead of 32: the file can be read, but it cannot be a whole key.
    WriteText(KeyFile(folder), key.substr(0, 20));

    CapturedLog capture;
    {
        SecureStore secrets(folder.Path());
        EXPECT_FALSE(secrets.Get("PlayerPassword").has_value());
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Device key file"));
        // This save has no usable key, so it must create a new one; the old remains are set aside
        // first.
        ASSERT_TRUE(secrets.Set("PlayerPassword", "again"));
    }
    std::filesystem::path badKey = KeyFile(folder);
    badKey += ".bad";
    EXPECT_EQ(ReadText(badKey), key.substr(0, 20));
    EXPECT_EQ(std::filesystem::file_size(KeyFile(folder)), 32u);
    // The new key works for a fresh object too, so key and store were written as a matching pair.
    EXPECT_EQ(SecureStore(folder.Path()).Get("PlayerPassword"), "again");
}

// Unlike a damaged key, one that cannot be read may still be good. Replacing it would make the
// saved secrets unreadable for ever, so saving has to fail instead.
TEST_F(SecureStoreTest, AKeyThatCannotBeReadIsNeverReplaced) {
    SavePassword();
    const std::string key = ReadText(KeyFile(folder));
    // Stand in for an unreadable key file: a folder in its place fails to read.
    std::filesystem::rename(KeyFile(folder), folder / "key-aside");
    std::filesystem::create_directory(KeyFile(folder));

    CapturedLog capture;
    SecureStore secrets(folder.Path());
    EXPECT_FALSE(secrets.Get("PlayerPassword").has_value());
    EXPECT_FALSE(secrets.Set("PlayerPassword", "other"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "secure storage is unavailable"));

    // The folder is empty, so a plain remove is enough to make room for the real key.
    std::filesystem::remove(KeyFile(folder));
    std::filesystem::rename(folder / "key-aside", KeyFile(folder));
    // The old password, not "other", comes back: the refused save left the store file as it was.
    EXPECT_EQ(SecureStore(folder.Path()).Get("PlayerPassword"), k_Password);
}

}  // namespace
