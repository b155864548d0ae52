/*
 * Checks that protected numbers behave like plain ones in normal use, and that a change made
 * directly to their bytes is noticed. The tests share the one TamperGuard instance, so the fixture
 * resets it before and after each of them: a finding left over from one test would make the next
 * one's Check() fail. The tampering tests write into the wrapper's own memory, read the value
 * through the wrapper, and only then ask the guard what was found.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/log/Log.h"
#include "platform/tamper/ProtectedValue.h"
#include "platform/tamper/TamperGuard.h"
#include "tests/support/CapturedLog.h"

using platform::ProtectedDouble;
using platform::ProtectedInt;
using platform::TamperGuard;

namespace {

struct Tamper : ::testing::Test {
    void SetUp() override { TamperGuard::Instance().Reset(); }
    void TearDown() override { TamperGuard::Instance().Reset(); }
};

// What a memory editor does: find the plain value among the object's bytes and change it.
template <class Wrapper, class T>
int OverwriteEveryCopy(Wrapper& wrapper, T found, T replacement) {
    // Byte access through unsigned char is allowed for any object, and memcmp and memcpy need no
    // alignment, so a T can be compared at an odd address.
    auto* bytes = reinterpret_cast<unsigned char*>(&wrapper);
    int changed = 0;
    // Steps by one byte, not by sizeof(T), so a copy at any offset is found. The bound keeps the
    // last comparison inside the object.
    for (size_t at = 0; at + sizeof(T) <= sizeof(Wrapper); ++at) {
        if (std::memcmp(bytes + at, &found, sizeof(T)) == 0) {
            std::memcpy(bytes + at, &replacement, sizeof(T));
            ++changed;
        }
    }
    return changed;
}

}  // namespace

TEST_F(Tamper, ValuesReadBackAsSetThroughEveryOperation) {
    ProtectedInt score;
    EXPECT_EQ(score.Get(), 0);
    score = 41;
    ++score;
    score += 100;
    score -= 2;
    ProtectedInt copy = score;
    // 41 + 1 + 100 - 2 = 140, read from the copy, so copying has to carry the value along.
    EXPECT_EQ(static_cast<int>(copy), 140);

    ProtectedDouble board = 1234.5;
    board += 0.25;
    EXPECT_DOUBLE_EQ(board.Get(), 1234.75);
    EXPECT_TRUE(score.isIntact() && board.isIntact());
    EXPECT_TRUE(TamperGuard::Instance().Check());
}

TEST_F(Tamper, IntegerArithmeticStopsAtTheLimits) {
    constexpr int32_t k_Max = std::numeric_limits<int32_t>::max();
    constexpr int32_t k_Min = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t start;
        char op;  // '+' or '-'
        int32_t delta;
        int32_t expected;
    };
    // Results are clamped, and the table sits on both sides of the edge: -1 - k_Min is exactly
    // k_Max and needs no clamping, while 0 - k_Min is one more and stops at k_Max. k_Max + k_Min
    // is -1, so large operands alone must not trigger the limit.
    const Case cases[] = {
        {k_Max, '+', 1, k_Max},          {k_Max - 5, '+', 10, k_Max},  {k_Max - 5, '+', 5, k_Max},
        {k_Min, '+', -1, k_Min},         {k_Min, '+', k_Min, k_Min},   {k_Max, '+', k_Min, -1},
        {k_Min, '-', 1, k_Min},          {k_Max, '-', -1, k_Max},      {0, '-', k_Min, k_Max},
        {-1, '-', k_Min, k_Max},         {-2, '-', k_Max, k_Min},      {k_Min + 3, '-', 3, k_Min},
        {100, '+', -250, -150},          {-100, '-', -250, 150},
    };
    for (const Case& c : cases) {
        ProtectedInt value = c.start;
        if (c.op == '+')
            value += c.delta;
        else
            value -= c.delta;
        EXPECT_EQ(value.Get(), c.expected) << c.start << ' ' << c.op << ' ' << c.delta;
        EXPECT_TRUE(value.isIntact());
    }

    ProtectedInt top = k_Max;
    ++top;
    EXPECT_EQ(top.Get(), k_Max);
    // With 64 bits there is no wider standard integer to calculate in, so this type needs its own
    // check: max - 1 + 2 is one too many.
    platform::ProtectedValue<int64_t> wide = std::numeric_limits<int64_t>::max() - 1;
    wide += 2;
    EXPECT_EQ(wide.Get(), std::numeric_limits<int64_t>::max());
    wide = std::numeric_limits<int64_t>::min();
    wide -= 1;
    EXPECT_EQ(wide.Get(), std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(TamperGuard::Instance().Check());
}

TEST_F(Tamper, AMemoryEditorFindsOnlyTheDecoyAndIsNoticed) {
    ProtectedInt score = 4711;
    // A count of 0 would mean that nothing was changed and the checks below prove nothing.
    ASSERT_EQ(OverwriteEveryCopy(score, int32_t{4711}, int32_t{999999}), 1) << "only the decoy holds the plain value";

    EXPECT_FALSE(score.isIntact());
    EXPECT_EQ(score.Get(), 4711) << "the changed decoy is never handed out";
    EXPECT_FALSE(TamperGuard::Instance().Check());

    tarnwick_test::CapturedLog log;
    TamperGuard::Instance().React();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Tampering detected: a protected value was changed in memory"));
}

TEST_F(Tamper, AChangeOfAnyByteIsNoticed) {
    // A flipped padding byte would change nothing the wrapper can compare, and the loop below
    // would fail on it. A new layout of another size stops the build here first.
    static_assert(sizeof(ProtectedDouble) == 32, "a double wrapper has no padding");
    for (size_t at = 0; at < sizeof(ProtectedDouble); ++at) {
        // Without this, the finding from byte 0 would make every later round pass by itself.
        TamperGuard::Instance().Reset();
        ProtectedDouble board = 250.0;
        // XOR with a mask that is not zero changes the byte whatever it holds.
        reinterpret_cast<unsigned char*>(&board)[at] ^= 0x10;
        // The result is dropped on purpose: the read gives the wrapper the occasion to compare its
        // bytes before the guard is asked.
        board.Get();
        EXPECT_FALSE(TamperGuard::Instance().Check()) << "byte " << at;
    }
}

TEST_F(Tamper, TheReactionIsSilentWhileNothingWasFound) {
    ProtectedInt score = 5;
    score.Get();
    tarnwick_test::CapturedLog log;
    EXPECT_TRUE(TamperGuard::Instance().Check());
    TamperGuard::Instance().React();
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}
