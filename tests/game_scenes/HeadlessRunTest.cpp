/*
 * Plays whole runs through RunHeadless and checks the figures that come back. Options carry the
 * seed, the length in seconds and either a script from ParseScript or the autoplay flag; each run
 * answers with a result that can also be written as a summary or as JSON. Runs are compared with
 * one another to show that a seed settles everything but the clock. Parsing comes first, since a
 * refused script gives no entries to play.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/scenes/HeadlessRun.h"

using namespace game::scenes;

// Each run starts in a new world, so two runs here also cover a world that reuses the address of
// the one before.
TEST(HeadlessRun, TheSeedDecidesTheRunAndTheWorldStaysNearTheOrigin) {
    HeadlessRunOptions options;
    options.seconds = 40.0f;
    // The entries stand out of time order here, so 5:left arriving at the front shows that
    // ParseScript sorts them.
    auto script = ParseScript("12:swipe-up,5:left,6:swipe-right,7:up,9:swipe-down,11:right");
    ASSERT_TRUE(script);
    options.script = script.value();
    ASSERT_EQ(options.script.front().action, "left") << "entries are kept in time order";

    // Runs 0 and 1 share a seed and must match; run 2 has another and must differ.
    const int32_t seeds[] = {7, 7, 8};
    std::vector<HeadlessRunResult> runs;
    for (int32_t seed : seeds) {
        options.seed = seed;
        engine::Result<HeadlessRunResult> run = RunHeadless(options);
        ASSERT_TRUE(run) << "seed " << seed;
        runs.push_back(std::move(run).value());
        ASSERT_EQ(runs.back().laid.size(), static_cast<size_t>(runs.back().segmentsLaid));
    }
    // Taken only after the last push_back, because a growing vector would leave the reference
    // dangling.
    const HeadlessRunResult& first = runs[0];
    std::cout << first.Summary();

    EXPECT_EQ(first.Summary(), runs[1].Summary());
    EXPECT_EQ(first.laid, runs[1].laid) << "one seed lays the same templates, mirrored the same way";
    EXPECT_NE(first.laid, runs[2].laid) << "another seed lays another track";
    for (const HeadlessRunResult& run : runs) {
        const auto mirrored = std::count_if(run.laid.begin(), run.laid.end(), [](const LaidSegment& s) { return s.mirrored; });
        EXPECT_GT(mirrored, 0);
        EXPECT_LT(mirrored, static_cast<long>(run.laid.size()));
    }

    EXPECT_GT(first.distance, 200.0f);
    EXPECT_GT(first.score, first.distance);  // the multiplier grew past 1
    EXPECT_EQ(first.multiplier, 5);
    EXPECT_GE(first.rank, 1);
    EXPECT_GT(first.segmentsRemoved, 0);
    EXPECT_EQ(first.liveSegments, 10);
    // More than 200 m run while staying under 120 from the origin needs the world to be moved back
    // along the way.
    EXPECT_GE(first.originShifts, 1);
    EXPECT_LT(first.largestRunnerDistanceFromOrigin, 120.0f);
    // Counted from the script: left at 5, swipe-right at 6 and right at 11 make three lane
    // changes, up at 7 and swipe-up at 12 two jumps, swipe-down at 9 one slide.
    EXPECT_EQ(first.laneChanges, 3);
    EXPECT_EQ(first.jumps, 2);
    EXPECT_EQ(first.slides, 1);
}

TEST(HeadlessRun, ScriptEntriesThatCannotBeReadAreRefused) {
    struct Case {
        const char* text;
        const char* entry;  // the entry the message names
    };
    // An unknown action, a time that is no number, a negative time, and a bad entry behind a good
    // one: a single bad entry refuses the whole script.
    for (const Case& c : {Case{"4:fly", "4:fly"}, Case{"soon:left", "soon:left"}, Case{"-1:left", "-1:left"},
                          Case{"3:left,4:fly", "4:fly"}}) {
        auto script = ParseScript(c.text);
        ASSERT_FALSE(script) << c.text;
        EXPECT_NE(script.error().find(c.entry), std::string::npos) << script.error();
    }
}

TEST(HeadlessRun, TheReportReadsBackAsJsonAndOnlyTheClockTellsTwoRunsOfASeedApart) {
    HeadlessRunOptions options;
    options.seed = 7;
    options.seconds = 30.0f;
    options.autoplay = true;
    std::vector<nlohmann::json> reports;
    std::vector<HeadlessRunResult> runs;
    for (int i = 0; i < 2; ++i) {
        engine::Result<HeadlessRunResult> run = RunHeadless(options);
        ASSERT_TRUE(run);
        runs.push_back(std::move(run).value());
        reports.push_back(nlohmann::json::parse(runs.back().ReportJson()));
    }
    const HeadlessRunResult& run = runs[0];
    const nlohmann::json& report = reports[0];

    // Every field there, with the run's values.
    EXPECT_FLOAT_EQ(report.at("distance").get<float>(), run.distance);
    // at() throws on a missing key, so a field dropped from the report fails the test.
    EXPECT_EQ(report.at("score").get<int>(), run.score);
    EXPECT_GT(run.score, 0);
    EXPECT_EQ(report.at("coins").get<int>(), run.coins);
    EXPECT_EQ(report.at("premium").get<int>(), run.premium);
    EXPECT_EQ(report.at("lives").get<int>(), 3) << "nothing on this track takes a life";
    EXPECT_EQ(report.at("hits").get<int>(), 0);
    EXPECT_EQ(report.at("powerupsUsed").get<int>(), 0);
    EXPECT_FALSE(report.at("died").get<bool>());
    EXPECT_TRUE(report.at("death").is_null()) << "a run that ran out of time has no death record";
    // 30 seconds at 60 frames each make 1800 frames.
    EXPECT_EQ(report.at("frames").get<int>(), 30 * 60);
    EXPECT_NEAR(report.at("simulatedSeconds").get<double>(), 30.0, 1e-3);
    EXPECT_GT(report.at("wallSeconds").get<double>(), 0.0);
    // Speed is simulated time over real time: 30 s played in 2 s would give 15.
    EXPECT_NEAR(report.at("simulationSpeed").get<double>(),
                report.at("simulatedSeconds").get<double>() / report.at("wallSeconds").get<double>(), 1e-6);
    EXPECT_EQ(report.at("multiplier").get<int>(), run.multiplier);
    EXPECT_EQ(report.at("laneChanges").get<int>(), run.laneChanges);

    // The same seed plays the same run; only the clock differs.
    nlohmann::json first = reports[0], second = reports[1];
    // Both go, since the speed is worked out from the wall time and varies with it.
    for (const char* clock : {"wallSeconds", "simulationSpeed"}) {
        first.erase(clock);
        second.erase(clock);
    }
    EXPECT_EQ(first, second);
}

TEST(HeadlessRun, WithoutTheBotTheRunPlaysItsScriptForTheSecondsAsked) {
    HeadlessRunOptions options;
    options.seed = 3;
    options.seconds = 12.5f;
    for (const char* text : {"", "6:left", "6:left,7:left,8:up"}) {
        SCOPED_TRACE(text);
        auto script = ParseScript(text);
        ASSERT_TRUE(script);
        options.script = script.value();
        engine::Result<HeadlessRunResult> run = RunHeadless(options);
        ASSERT_TRUE(run);
        // 12.5 s at 60 frames a second is 750 frames.
        EXPECT_EQ(run.value().frames, 750);
        EXPECT_FALSE(run.value().died);
        const std::string played = text;
        // The run starts in lane 1, the middle. The left at 6 leads to lane 0, and the one at 7
        // has nowhere to go, so it is not counted as a change.
        EXPECT_EQ(run.value().lane, played.empty() ? 1 : 0);
        EXPECT_EQ(run.value().laneChanges, played.empty() ? 0 : 1) << "the second left is the edge of the road";
        EXPECT_EQ(run.value().jumps, played.find("up") != std::string::npos ? 1 : 0);
    }
}
