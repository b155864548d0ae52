/*
 * Checks that a profile written to a test server by one process is read back by another. Both runs
 * share the server and the missions file but get different folders, so the second cannot rely on
 * local files from the first.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/TestServer.h"

extern char** environ;

using namespace tarnwick_test;

namespace {

// Runs the round-trip tool as a process of its own and returns its exit status.
int RunTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{PROFILE_ROUND_TRIP_TOOL};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of all, which must not change until the spawn; the list
    // has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    // A tool killed by a signal has no exit status and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ProfileRestart, EveryFieldTheMissionsAndTheHighScoresSurviveANewProcess) {
    TempFolder folder;
    TestServer server;
    const std::string missions = (folder.Path() / "missions.txt").string();
    const std::string url = server.url();

    ASSERT_EQ(RunTool({"write", url, (folder.Path() / "first-start").string(), "restart_player", "Runner_Pass2",
                       missions}),
              0);
    EXPECT_EQ(RunTool({"check", url, (folder.Path() / "second-start").string(), "restart_player",
                       "Runner_Pass2", missions}),
              0);
}
