/*
 * Checks that ids are typed values: kinds do not mix at compile time, zero means none, and they
 * compare, order and hash by their number. Log sinks then show them in real use.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <unordered_set>

#include "engine/base/Id.h"
#include "engine/core/Routine.h"
#include "engine/log/Log.h"

using namespace engine;

// Ids of different kinds never stand in for each other, nor for a bare integer.
static_assert(!std::is_convertible_v<LogSinkId, RoutineId>);
// These traits test implicit conversion only; writing RoutineId(7) out is still allowed.
static_assert(!std::is_convertible_v<RoutineId, ListenerId>);
static_assert(!std::is_convertible_v<uint64_t, LogSinkId>);
static_assert(!std::is_convertible_v<RoutineId, uint64_t>);

TEST(Id, ZeroIsNoneAndIdsCompareAndHashByValue) {
    EXPECT_FALSE(RoutineId{});
    EXPECT_EQ(RoutineId{}, RoutineId(0));
    EXPECT_TRUE(RoutineId(7));
    EXPECT_EQ(RoutineId(7).value(), 7u);
    EXPECT_LT(RoutineId(2), RoutineId(10));
    EXPECT_NE(RoutineId(2), RoutineId(3));

    // 1 is given twice and kept once, which needs equality and hash to agree.
    std::unordered_set<RoutineId> seen{RoutineId(1), RoutineId(2), RoutineId(1)};
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.contains(RoutineId(2)));
}

TEST(Id, LogSinksGetDistinctIdsAndRemovingNoneIsHarmless) {
    const LogSinkId first = Log::AddSink([](const LogLine&) {});
    const LogSinkId second = Log::AddSink([](const LogLine&) {});
    EXPECT_TRUE(first);
    EXPECT_NE(first, second);
    Log::RemoveSink(first);
    Log::RemoveSink(second);
    // An empty id stands for no sink, so callers can remove without checking first.
    Log::RemoveSink({});
    Log::Info("still logging");
}
