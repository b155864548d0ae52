// The session file the services keep for themselves: private, replaced whole, and read
// back on the next start.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/services/ServiceSession.h"
#include "tests/support/TestServer.h"

using tarnwick_test::TempFolder;

namespace {

// Reads the whole file as text. A file that cannot be opened gives an empty string and no error.
std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ServiceSessionTest, ASavedSessionIsPrivateAndReadsBack) {
    TempFolder folder;
    const auto file = folder.Path() / "service-session.json";
    platform::ServiceSession session(file);
    // Set writes the file at once, with no separate save step. The last argument is the time at
    // which the session expires.
    session.Set("p-1", "token-1", 5000);

    struct stat info {};
    // lstat looks at the path itself and does not follow a link, so S_ISREG proves that a real
    // file is there.
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

    platform::ServiceSession later(file);
    // Load is given the current time. 4999 is one before the expiry of 5000, so the session still
    // counts.
    later.Load(4999);
    EXPECT_TRUE(later.isSignedIn());
    EXPECT_EQ(later.playerId(), "p-1");
    EXPECT_EQ(later.token(), "token-1");
    EXPECT_EQ(later.expiresAt(), 5000);

    later.Clear();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A leftover temporary that points somewhere else must not carry the token there.
TEST(ServiceSessionTest, ALinkLeftInPlaceOfTheTemporaryIsNotFollowed) {
    TempFolder folder;
    const auto file = folder.Path() / "service-session.json";
    const auto elsewhere = folder.Path() / "elsewhere.txt";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // link to it is made.
    std::ofstream(elsewhere) << "keep me";
    std::filesystem::create_symlink(elsewhere, file.string() + ".tmp");

    platform::ServiceSession session(file);
    session.Set("p-1", "secret-token", 5000);

    // Writing through the link would have replaced this text with the session.
    EXPECT_EQ(Contents(elsewhere), "keep me");
    struct stat info {};
    ASSERT_EQ(lstat(file.c_str(), &info), 0);
    // A regular file here also shows that the link itself was not moved into the place of the
    // session file.
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(Contents(file).find("secret-token"), std::string::npos);
}
