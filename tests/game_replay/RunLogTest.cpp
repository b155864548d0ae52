// The run log's binary form: what it writes reads back whole, and the reader refuses with a
// reason whatever it did not write.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Replay/RunLog.h"

using game::RunAction;
using game::RunLog;

namespace {

// The tests below rely on these exact values: HostileLogsAreRefusedWithTheirReason patches bytes
// at fixed offsets, so a longer name or one more power-up moves every field behind it.
RunLog FullLog() {
    RunLog log;
    log.gameVersion = "0.1.0";
    // Above the largest signed 32-bit number, 2147483647, so a seed passed through a signed type
    // would show.
    log.seed = 4000000000u;
    log.theme = "Day";
    log.character = "Quillan";
    log.headAccessory = 2;
    log.neckAccessory = -1;
    log.handAccessory = 0;
    log.powerups = {3};
    // Two moves share frame 0, which is allowed, and 70000 does not fit in 16 bits.
    log.inputs = {{0, RunAction::LEFT}, {0, RunAction::JUMP}, {130, RunAction::SLIDE}, {70000, RunAction::USE_POWERUP}};
    // Frame 0 is a real second chance and must not read back as none at all.
    log.secondChanceFrame = 0;
    // The run ends at frame 72000, after the last move at 70000; a run ending sooner would be
    // refused.
    log.figures = {123456, 4321.75f, 88, 2, 72000};
    log.fixedStepPhase = 0.0125f;
    return log;
}

}  // namespace

TEST(RunLog, WhatItWritesReadsBackWhole) {
    for (const RunLog& log : {FullLog(), RunLog{}}) {
        auto read = RunLog::Read(log.Write());
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read.value(), log);
    }
    RunLog noChance = FullLog();
    noChance.secondChanceFrame.reset();
    EXPECT_FALSE(RunLog::Read(noChance.Write()).value().secondChanceFrame);
}

// Logs of the first format, which has no fixed step phase, still read: their runs began on a step.
TEST(RunLog, ALogOfTheFirstFormatReadsWithoutAPhase) {
    RunLog old = FullLog();
    old.formatVersion = 1;
    const std::string bytes = old.Write();
    EXPECT_EQ(bytes.size() + 4, FullLog().Write().size());
    auto read = RunLog::Read(bytes);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().fixedStepPhase, 0.0f);
    // Write left the phase of 0.0125 out of the first format, so the expected log has to lose it
    // too before the two are compared whole.
    old.fixedStepPhase = 0.0f;
    EXPECT_EQ(read.value(), old);
}

TEST(RunLog, ATenMinuteRunStaysFarUnderSixteenKilobytes) {
    // Much busier than a player: a move every ten frames for ten minutes.
    RunLog log = FullLog();
    log.inputs.clear();
    // This makes 36000 / 10 = 3600 moves, which leaves about four and a half bytes for each within
    // the limit.
    for (uint32_t frame = 0; frame < 36000; frame += 10) log.inputs.push_back({frame, RunAction::RIGHT});
    log.figures.frames = 36000;
    EXPECT_LT(log.Write().size(), 16u * 1024u);
}

TEST(RunLog, EveryCutShortLogIsRefused) {
    const std::string bytes = FullLog().Write();
    // Covers every shorter length, the empty log included. With its last four bytes gone the log
    // is as long as one of the first format, so the reader has to go by the format number and not
    // by the size.
    for (size_t size = 0; size < bytes.size(); ++size) {
        auto read = RunLog::Read(std::string_view(bytes).substr(0, size));
        EXPECT_FALSE(read) << "a log cut to " << size << " bytes was read";
    }
}

TEST(RunLog, HostileLogsAreRefusedWithTheirReason) {
    const std::string good = FullLog().Write();
    // The replacement may be longer than the bytes it takes out, in which case the rest of the log
    // moves back.
    auto with = [&](size_t at, std::string replacement, size_t length = 1) {
        std::string bytes = good;
        bytes.replace(at, length, replacement);
        return bytes;
    };
    // The offsets of FullLog's fields: magic 0-3, format 4, version text 5-10, seed 11-15,
    // theme 16-19, character 20-27, accessories 28-30, power-ups 31-32, move count 33.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Starts as a good log, so that its size, one byte over the limit, is what gets it refused.
    std::string huge = good;
    huge.resize(RunLog::k_MaxBytes + 1, '\0');
    // A name length of 0x7F is 127, past the 64 allowed. The two move counts meet different
    // checks: one is within the bound but asks for more moves than the remaining bytes can hold,
    // the other breaks the bound itself. The phase is the last four bytes, and its replacements
    // are built with an explicit length because a literal that begins with a zero byte would
    // otherwise give an empty string.
    const std::vector<Case> cases{
        {"not a log", "hello, world", "not a run log"},
        {"another format", with(4, std::string(1, '\x03')), "format 3"},
        {"trailing bytes", good + '\0', "goes on after its end"},
        {"huge", huge, "more than"},
        {"a name past its bound", with(16, std::string(1, '\x7F')), "more than 64"},
        {"a control character in a name", with(17, std::string(1, '\x01')), "control character"},
        {"an unknown power-up", with(32, std::string(1, '\x09')), "unknown power-up"},
        {"more moves than bytes", with(33, "\xFF\xFF\x03"), "more moves than it holds"},
        {"a move count past the bound", with(33, "\xFF\xFF\xFF\x0F"), "more than"},
        {"an unknown move", with(35, std::string(1, '\x07')), "unknown move"},
        {"a number that never ends", with(33, std::string(11, '\xFF')), "too long a number"},
        {"a phase that is no number", with(good.size() - 4, std::string("\x00\x00\xC0\x7F", 4), 4), "fixed step phase"},
        {"a negative phase", with(good.size() - 4, std::string("\x00\x00\x80\xBF", 4), 4), "fixed step phase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = RunLog::Read(c.bytes);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
    }
}

TEST(RunLog, MovesAfterTheRunsEndAreRefused) {
    RunLog log = FullLog();
    // The moves at 130 and 70000 now lie past the end. Write still puts them out; it is Read that
    // refuses them.
    log.figures.frames = 100;
    auto read = RunLog::Read(log.Write());
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("after the run's end"), std::string::npos) << read.error();
}
