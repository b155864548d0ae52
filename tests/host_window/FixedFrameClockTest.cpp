// The window runs the world in whole frames of one length: the display's frame times, however
// they vary, give the frames their sum holds, and a stall catches up only a few.

#include <gtest/gtest.h>

#include <vector>

#include "host/window/FixedFrameClock.h"

TEST(FixedFrameClock, VaryingDisplayTimesGiveTheFramesTheirSumHolds) {
    struct Case {
        const char* what;
        std::vector<double> display;  // seconds between draws
        int frames;
    };
    const double frame = 1.0 / 60.0;
    const std::vector<Case> cases{
        {"60 Hz", std::vector<double>(600, frame), 600},
        {"144 Hz", std::vector<double>(1440, 1.0 / 144.0), 600},
        {"30 Hz", std::vector<double>(300, 1.0 / 30.0), 600},
        {"jittery", {0.007, 0.025, 0.0167, 0.001, 0.030, 0.020}, 5},  // 99.7 ms
        {"a draw faster than a frame runs none", {0.004}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::FixedFrameClock clock(static_cast<float>(frame), 4);
        int frames = 0;
        for (double seconds : c.display) {
            const int now = clock.Advance(seconds);
            EXPECT_LE(now, 4);
            frames += now;
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(FixedFrameClock, AStallCatchesUpOnlyAFewFrames) {
    host::FixedFrameClock clock(1.0f / 60.0f, 4);
    EXPECT_EQ(clock.Advance(3.0), 4);
    // Nothing of the stall is left over for the next draw.
    EXPECT_EQ(clock.Advance(1.0 / 60.0), 1);
    EXPECT_EQ(clock.Advance(-1.0), 0);
}
