/*
 * Checks the application services that touch the system: the version, the data folder and opening
 * web addresses. Environment variables are process-wide, so the tests change them through a guard
 * that restores them at the end of its scope. Address filtering is tested with a handler that only
 * records, while the launch tests keep the default handler and put a script of their own first on
 * PATH.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "engine/device/Application.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/QuietLog.h"
#include "tests/support/TempFolder.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

// Sets (or, with nullopt, removes) an environment variable for one test and puts it back after.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : m_Name(name) {
        // The old value is copied before the change, because the pointer from getenv may no longer
        // be valid after setenv.
        if (const char* old = std::getenv(name)) m_Old = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        // No saved value means the variable was not set before, so it is removed again rather than
        // left as an empty string.
        if (m_Old) {
            ::setenv(m_Name.c_str(), m_Old->c_str(), 1);
        } else {
            ::unsetenv(m_Name.c_str());
        }
    }

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};

class ApplicationTest : public ::testing::Test {
protected:
    QuietLog quiet;

    TempFolder folder;
};

TEST_F(ApplicationTest, VersionComesFromTheBuild) {
    EXPECT_EQ(Application(folder.Path()).version(), EXPECTED_VERSION);
}

TEST_F(ApplicationTest, DataFolderFollowsXdgRules) {
    // HOME stays fixed for the whole test, while each block below sets XDG_DATA_HOME and restores
    // it before the next one.
    ScopedEnvironment home("HOME", "/home/player");
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(Application::DefaultDataFolder(), "/data/xdg/tarnwick");
    }
    {
        // A relative path is not accepted, so the default below HOME is used.
        ScopedEnvironment xdg("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(Application::DefaultDataFolder(), "/home/player/.local/share/tarnwick");
    }
    {
        // Set but empty counts the same as not set.
        ScopedEnvironment xdg("XDG_DATA_HOME", "");
        EXPECT_EQ(Application::DefaultDataFolder(), "/home/player/.local/share/tarnwick");
    }
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(Application::DefaultDataFolder(), "/home/player/.local/share/tarnwick");
    }
}

TEST_F(ApplicationTest, DataFolderIsCreatedPrivateOnDemand) {
    const std::filesystem::path dataFolder = folder / "share/tarnwick";
    Application app(dataFolder);
    // Constructing the application creates nothing; the folder appears when PersistentDataPath is
    // first asked for.
    EXPECT_FALSE(std::filesystem::exists(dataFolder));
    EXPECT_EQ(app.PersistentDataPath(), dataFolder);
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder));
    EXPECT_EQ(ModeOf(dataFolder), 0700u);
    // The missing parent is created as well and must be just as private as the folder itself.
    EXPECT_EQ(ModeOf(folder / "share"), 0700u);
}

TEST_F(ApplicationTest, OnlyPlainWebAddressesAreOpened) {
    struct Case {
        std::string url;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"http://example.com", true},
        {"https://example.com/terms?lang=en#top", true},
        {"HTTPS://Example.com/", true},
        {"https://example.com/a b", true},
        {"", false},
        {"http://", false},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com", false},
        {"example.com", false},
        {" https://example.com", false},
        {"-https://example.com", false},
        {"http://x\n", false},
        {"https://x\r\nHeader: y", false},
        {std::string("https://x\0y", 11), false},
        {"https://x\x7f", false},
        {"https://x\ty", false},
    };
    Application app(folder.Path());
    std::vector<std::string> opened;
    app.SetUrlHandler([&](const std::string& url) { opened.push_back(url); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Emptied for each case, so an address opened earlier cannot pass for this one.
        opened.clear();
        CapturedLog capture;
        EXPECT_EQ(app.OpenURL(c.url), c.opened);
        if (c.opened) {
            EXPECT_EQ(opened, std::vector<std::string>{c.url});
            EXPECT_EQ(capture.Count(LogLevel::Warning), 0u);
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Refused to open"));
        }
    }
}

TEST_F(ApplicationTest, ARefusedAddressIsLoggedOnOneLine) {
    Application app(folder.Path());
    app.SetUrlHandler([](const std::string&) {});
    CapturedLog capture;
    app.OpenURL("http://x\n[error] forged line");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text.find('\n'), std::string::npos);
    // The line break is written as the four characters \x0a, so the address cannot start what
    // looks like a log entry of its own.
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "http://x\\x0a[error] forged line"));
}

// The default handler starts xdg-open from PATH; a stand-in records what it was given.
class BrowserLaunchTest : public ApplicationTest {
protected:
    // The script writes the argument count first, then the address to a temporary name, and
    // renames that last. WaitForOpenedUrl polls for the final name, so once it appears both
    // records are complete.
    void InstallFakeOpener() {
        std::filesystem::create_directory(folder / "bin");
        WriteText(folder / "bin/xdg-open",
                  "#!/bin/sh\n"
                  "printf '%s' \"$#\" > \"$0.count\"\n"
                  "printf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.url\"\n");
        // The script must be executable by its owner to be started from PATH.
        std::filesystem::permissions(folder / "bin/xdg-open", std::filesystem::perms::owner_all);
    }

    // The opener runs on its own; wait (bounded) for it to leave its record.
    std::string WaitForOpenedUrl() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(folder / "bin/xdg-open.url") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ReadText(folder / "bin/xdg-open.url");
    }
};

TEST_F(BrowserLaunchTest, AddressReachesTheOpenerAsOneArgumentWithoutAShell) {
    InstallFakeOpener();
    // The script's folder comes first so that it wins over an installed xdg-open; the system
    // folders stay because the script needs mv.
    ScopedEnvironment path("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    // If a shell ever read this address, the touch inside it would create the "pwned" file that is
    // looked for at the end.
    const std::string url = "https://example.com/?q=$(touch " + (folder / "pwned").string() + ");a=`id`&b='1' \"2\"|x";

    Application app(folder.Path());
    ASSERT_TRUE(app.OpenURL(url));
    EXPECT_EQ(WaitForOpenedUrl(), url);
    EXPECT_EQ(ReadText(folder / "bin/xdg-open.count"), "1");
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
}

TEST_F(BrowserLaunchTest, AMissingOpenerIsAWarningNotACrash) {
    std::filesystem::create_directory(folder / "empty");
    // PATH holds nothing but an empty folder, so the opener cannot be found even where one is
    // installed.
    ScopedEnvironment path("PATH", (folder / "empty").string());
    CapturedLog capture;
    Application app(folder.Path());
    // The result says that the address was accepted, not that a browser started; the failed start
    // shows only in the log.
    EXPECT_TRUE(app.OpenURL("https://example.com"));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "cannot start xdg-open"));
}

}  // namespace
