/*
 * Drives a whole run from a text script of timed moves, which ParseScript reads and RunHeadless
 * plays, and checks the totals of the result. The second test feeds the parser an unknown action,
 * a time that is no number and a negative time, and expects each to be refused.
 */
#include <gtest/gtest.h>

#include "game/scenes/HeadlessRun.h"

using namespace game::scenes;

TEST(HeadlessRun, SameSeedGivesTheSameRunAndTheWorldStaysNearTheOrigin) {
    HeadlessRunOptions options;
    options.seed = 7;
    options.seconds = 40.0f;
    std::string error;
    ASSERT_TRUE(ParseScript("5:left,6:swipe-right,7:up,9:swipe-down,11:right,12:swipe-up", options.script, error)) << error;

    const HeadlessRunResult first = RunHeadless(options);
    const HeadlessRunResult second = RunHeadless(options);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.Summary(), second.Summary());
    std::cout << first.Summary();

    EXPECT_GT(first.distance, 200.0f);
    EXPECT_GT(first.score, first.distance);  // the multiplier grew past 1
    EXPECT_EQ(first.multiplier, 5);
    EXPECT_GE(first.rank, 1);
    EXPECT_GT(first.segmentsRemoved, 0);
    EXPECT_EQ(first.liveSegments, 10);
    EXPECT_GE(first.originShifts, 1);
    EXPECT_LT(first.largestRunnerDistanceFromOrigin, 120.0f);
    // The script's left, swipe-right and right are the three lane changes, its up and swipe-up the
    // two jumps, and its swipe-down the slide.
    EXPECT_EQ(first.laneChanges, 3);
    EXPECT_EQ(first.jumps, 2);
    EXPECT_EQ(first.slides, 1);
}

TEST(HeadlessRun, ScriptEntriesThatCannotBeReadAreRefused) {
    std::vector<ScriptedInput> script;
    std::string error;
    EXPECT_FALSE(ParseScript("4:fly", script, error));
    EXPECT_NE(error.find("4:fly"), std::string::npos);
    EXPECT_FALSE(ParseScript("soon:left", script, error));
    EXPECT_FALSE(ParseScript("-1:left", script, error));
}
