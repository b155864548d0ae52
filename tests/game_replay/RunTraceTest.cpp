// The run trace (where the runner went) and the best run kept with the cloud save: what they
// write reads back whole, the readers refuse whatever they did not write, and the ghost reads
// the place between samples.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Base64.h"
#include "game/Characters/CharacterCollider.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Ghost/GhostRunner.h"
#include "game/Replay/BestRun.h"
#include "game/Replay/RunReplayer.h"
#include "game/Replay/RunTrace.h"
#include "game/Tracks/TrackManager.h"

using game::BestRun;
using game::RunLog;
using game::RunTrace;

namespace {

// A run's path as a runner makes it: a straight start speeding up, a lane change, a jump,
// a stop after a hit and a run to the left edge.
RunTrace BusyTrace() {
    RunTrace trace;
    float distance = 0.0f;
    float speed = 0.0f;
    for (int i = 0; i < 400; ++i) {
        if (i > 20 && i < 200) speed = std::min(speed + 0.002f, 0.6f);
        if (i == 200) speed = 0.0f;  // a hit: the world stands
        if (i == 260) speed = 0.3f;
        distance += speed;
        const float lateral = i < 100 ? 0.0f : (i < 104 ? 0.25f * static_cast<float>(i - 99) : -1.0f);
        const float height = (i >= 150 && i < 160) ? std::sin(static_cast<float>(i - 150) * 0.314f) * 1.2f : 0.0f;
        trace.Add(RunTrace::Quantize(lateral, height, distance));
    }
    return trace;
}

std::string Varint(uint64_t value) {
    std::string out;
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
    return out;
}

std::string ZigZag(int64_t value) {
    return Varint((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

// A trace's bytes by hand: header, then the tokens as given.
std::string TraceBytes(uint64_t step, uint64_t count, const std::string& body, uint8_t version = 1) {
    return std::string("TWRT") + static_cast<char>(version) + Varint(step) + Varint(count) + body;
}

// A best run's bytes around the two parts given.
std::string Framed(const std::string& log, const std::string& trace) {
    auto length = [](size_t size) {
        std::string out;
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
        return out;
    };
    return std::string("TWBR\x01") + length(log.size()) + log + length(trace.size()) + trace;
}

RunLog SmallLog() {
    RunLog log;
    log.gameVersion = "0.1.0";
    log.seed = 7;
    log.theme = "Day";
    log.character = "Quillan";
    log.inputs = {{10, game::RunAction::LEFT}, {200, game::RunAction::JUMP}};
    log.figures = {900, 120.5f, 12, 1, 1200};
    return log;
}

}  // namespace

TEST(RunTrace, WhatItWritesReadsBackWhole) {
    RunTrace oneAStep;
    oneAStep.step = 1;
    oneAStep.Add(RunTrace::Quantize(-64.0f, 64.0f, 0.0f));  // the limits themselves
    oneAStep.Add(RunTrace::Quantize(64.0f, -64.0f, 1000.0f));
    for (const RunTrace& trace : {BusyTrace(), RunTrace{}, oneAStep}) {
        auto read = RunTrace::Read(trace.Write());
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read.value(), trace);
    }
}

// Running straight at a steady speed costs nothing but a count: an hour of it is a few bytes.
TEST(RunTrace, ASteadyRunCostsAlmostNothing) {
    RunTrace steady;
    for (int i = 0; i < 54000; ++i) steady.Add({0, 0, i * 40});
    EXPECT_LT(steady.Write().size(), 24u);
    EXPECT_EQ(RunTrace::Read(steady.Write()).value(), steady);
}

// A bot's ten-minute run, sampled as the game samples it: well under the cloud's limit, with
// room for the log beside it.
TEST(RunTrace, ATenMinuteBotRunIsAFewKilobytes) {
    RunTrace trace;
    game::AutoplayRecording run;
    run.seed = 5;
    run.frames = 60 * 60 * 10;
    run.reactionFrames = 2;
    auto recorded = game::RunReplayer::RecordAutoplay(
        run, [&](uint32_t frame, const game::TrackManager& track, const game::CharacterInputController& runner) {
            if (frame % trace.step != 0) return;
            const glm::vec3 body = runner.characterCollider->transform().localPosition();
            trace.Add(RunTrace::Quantize(body.x, body.y, track.worldDistance()));
        });
    ASSERT_TRUE(recorded) << recorded.error();
    ASSERT_GT(trace.samples.size(), 1000u) << "the bot ran for a while";
    const size_t bytes = trace.Write().size();
    EXPECT_LT(bytes, 48u * 1024u) << trace.samples.size() << " samples";
    EXPECT_EQ(RunTrace::Read(trace.Write()).value(), trace);
}

TEST(RunTrace, TheReaderRefusesWhatItDidNotWrite) {
    const std::string good = BusyTrace().Write();
    const std::string sample = Varint(4);  // one sample, distance step change only
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"nothing", ""},
        {"another file", "TWRL" + good.substr(4)},
        {"a newer format", TraceBytes(4, 0, "", 2)},
        {"a step of no frames", TraceBytes(0, 0, "")},
        {"a step past a second", TraceBytes(61, 0, "")},
        {"more samples than any run", TraceBytes(4, RunTrace::k_MaxSamples + 1, "")},
        {"a count the bytes never reach", TraceBytes(4, 3, sample + ZigZag(40))},
        {"a repeat past the count", TraceBytes(4, 2, Varint((5u << 3) | 4) + ZigZag(40))},
        {"a trailing byte", good + '\0'},
        {"a runner off the side", TraceBytes(4, 1, Varint(1) + ZigZag(RunTrace::k_MaxOffset + 1))},
        {"a runner above the sky", TraceBytes(4, 1, Varint(2) + ZigZag(-RunTrace::k_MaxOffset - 1))},
        {"a distance behind the start", TraceBytes(4, 1, sample + ZigZag(-1))},
        {"a runner faster than any", TraceBytes(4, 1, sample + ZigZag(RunTrace::k_MaxDistanceStep + 1))},
        {"a distance past the track's end",
         TraceBytes(4, 2000, Varint((1999u << 3) | 4) + ZigZag(RunTrace::k_MaxDistanceStep))},
        {"a number of eleven bytes", TraceBytes(4, 1, std::string(10, '\xff') + '\x01')},
        {"a huge file", std::string("TWRT\x01\x04\x00", 7) + std::string(RunTrace::k_MaxBytes, '\0')},
    };
    for (const Case& c : cases) {
        auto read = RunTrace::Read(c.bytes);
        ASSERT_FALSE(read) << c.what;
        EXPECT_FALSE(read.error().empty()) << c.what;
    }
    // Cut anywhere, the trace is refused.
    for (size_t size = 0; size < good.size(); ++size) EXPECT_FALSE(RunTrace::Read(good.substr(0, size))) << size;
}

TEST(RunTrace, TheGhostReadsThePlaceBetweenSamplesAndStandsWhereTheRunEnded) {
    RunTrace trace;
    trace.Add({0, 0, 0});
    trace.Add({1024, 512, 4096});
    trace.Add({1024, 0, 8192});
    EXPECT_EQ(trace.lastFrame(), 8u);
    struct Case {
        uint32_t frame;
        float lateral, height, distance;
    };
    for (const Case& c : std::vector<Case>{{0, 0.0f, 0.0f, 0.0f},
                                           {2, 0.5f, 0.25f, 2.0f},
                                           {4, 1.0f, 0.5f, 4.0f},
                                           {7, 1.0f, 0.125f, 7.0f},
                                           {8, 1.0f, 0.0f, 8.0f},
                                           {5000, 1.0f, 0.0f, 8.0f}}) {
        const RunTrace::Point at = trace.At(c.frame);
        EXPECT_FLOAT_EQ(at.lateral, c.lateral) << c.frame;
        EXPECT_FLOAT_EQ(at.height, c.height) << c.frame;
        EXPECT_FLOAT_EQ(at.distance, c.distance) << c.frame;
    }
    EXPECT_FLOAT_EQ(RunTrace{}.At(10).distance, 0.0f);
    // Values past the limits are held at them; the quanta are what comes back.
    EXPECT_EQ(RunTrace::Quantize(1e9f, -1e9f, -5.0f), (RunTrace::Sample{RunTrace::k_MaxOffset, -RunTrace::k_MaxOffset, 0}));
    EXPECT_EQ(RunTrace::Quantize(std::nanf(""), 0.5f, 1e12f), (RunTrace::Sample{-RunTrace::k_MaxOffset, 512, RunTrace::k_MaxDistance}));
}

TEST(GhostLead, TheMarkerSaysWholeMetresAheadOrBehind) {
    struct Case {
        float lead;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{0.0f, "+0m"}, {0.49f, "+0m"}, {-0.49f, "+0m"}, {11.6f, "+12m"},
                                           {-5.2f, "-5m"}, {-0.5f, "-1m"}, {1234.4f, "+1234m"}})
        EXPECT_EQ(game::GhostRunner::LeadText(c.lead), c.text) << c.lead;
}

// Beside the player or ahead the ghost is drawn see-through; just behind (between the player
// and the camera) it fades out, so that it never hides the way ahead.
TEST(GhostLead, TheGhostFadesOnlyJustBehindThePlayer) {
    using game::GhostRunner;
    const float full = GhostRunner::k_Tint.a;
    ASSERT_LT(full, 1.0f) << "see-through";
    for (float lead : {-40.0f, -2.0f, 0.0f, GhostRunner::k_FadeStart}) EXPECT_FLOAT_EQ(GhostRunner::AlphaFor(lead), full) << lead;
    EXPECT_FLOAT_EQ(GhostRunner::AlphaFor(GhostRunner::k_FadeStart + GhostRunner::k_FadeLength / 2.0f),
                    (full + GhostRunner::k_FadedAlpha) / 2.0f);
    for (float lead : {GhostRunner::k_FadeStart + GhostRunner::k_FadeLength, 30.0f})
        EXPECT_FLOAT_EQ(GhostRunner::AlphaFor(lead), GhostRunner::k_FadedAlpha) << lead;
}

TEST(BestRun, ItsTextReadsBackWholeAndIsRefusedWhenItIsNotOne) {
    const BestRun best{SmallLog(), BusyTrace()};
    const std::string text = best.Write();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    auto read = BestRun::Read(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value(), best);

    const std::string bytes = engine::FromBase64(text).value();
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"none kept", ""},
        {"not base64", text.substr(0, text.size() - 4) + "!!!!"},
        {"base64 cut in a group", text.substr(0, text.size() - 1)},
        {"padding in the middle", "QQ==" + text},
        {"white space", " " + text.substr(1)},
        {"another file", engine::ToBase64("TWRL" + bytes.substr(4))},
        {"a newer format", engine::ToBase64(bytes.substr(0, 4) + '\x02' + bytes.substr(5))},
        {"cut short", engine::ToBase64(bytes.substr(0, bytes.size() - 3))},
        {"a trailing byte", engine::ToBase64(bytes + 'x')},
        {"a log that is no log", engine::ToBase64(Framed("XYZ", BusyTrace().Write()))},
        {"a trace that is no trace", engine::ToBase64(Framed(SmallLog().Write(), "TWRT"))},
        {"a part longer than the rest", engine::ToBase64(std::string("TWBR\x01\xff\xff\xff\xff", 9))},
        {"too long for the cloud", std::string(BestRun::k_MaxTextBytes + 4, 'A')},
    };
    for (const Case& c : cases) EXPECT_FALSE(BestRun::Read(c.text)) << c.what;
}

// A run too large to be kept (the cloud takes a value of 256 KB at most) writes nothing.
TEST(BestRun, ARunTooLargeForTheCloudIsNotWritten) {
    BestRun huge{SmallLog(), RunTrace{}};
    huge.log.inputs.clear();
    for (uint32_t frame = 0; frame < 100000; ++frame) huge.log.inputs.push_back({frame, game::RunAction::JUMP});
    huge.log.figures.frames = 100000;
    EXPECT_TRUE(huge.Write().empty());
}

TEST(BestRun, OnlyABetterScoreTakesThePlace) {
    auto scoring = [](int32_t score) {
        BestRun run{SmallLog(), RunTrace{}};
        run.log.figures.score = score;
        return run;
    };
    const BestRun kept = scoring(500);
    EXPECT_TRUE(BestRun::Beats(scoring(501), &kept));
    EXPECT_FALSE(BestRun::Beats(scoring(500), &kept)) << "a tie keeps the first";
    EXPECT_FALSE(BestRun::Beats(scoring(20), &kept));
    EXPECT_TRUE(BestRun::Beats(scoring(1), nullptr));
    EXPECT_FALSE(BestRun::Beats(scoring(0), nullptr)) << "a run that scored nothing is no run to race";
}
