/*
 * Checks that a LogCapture records level and text of messages from the main thread and from a
 * worker.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/log/Log.h"

using namespace engine;

TEST(Log, CaptureSeesLevelsAndTextFromAnyThread) {
    LogCapture capture;
    Log::SetConsoleEnabled(false);
    Log::Info("hello");
    std::thread other([] { Log::Warning("from a worker"); });
    // Joining first guarantees that the worker's line is recorded, and that it comes before the
    // error.
    other.join();
    Log::Error("Can't find the state named Nope");
    Log::SetConsoleEnabled(true);

    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "worker"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Can't find the state named Nope"));
    // Level and text must match in the same line: "Nope" was logged, but only as an error.
    EXPECT_FALSE(capture.Contains(LogLevel::Info, "Nope"));
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
}
