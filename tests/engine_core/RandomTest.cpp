/*
 * Checks the seeded generator behind Random: a seed repeats its sequence, integer ranges leave out
 * their upper bound, and float values may reach both ends. The generator state is shared by static
 * calls, so each test seeds it first and does not depend on which test ran before.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

using engine::Random;

TEST(Random, SameSeedSameSequenceAndPinnedValues) {
    Random::InitState(42);
    std::vector<uint32_t> first;
    for (int i = 0; i < 5; ++i) first.push_back(Random::NextUInt());
    Random::InitState(42);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::NextUInt(), first[i]);
    Random::InitState(43);
    EXPECT_NE(Random::NextUInt(), first[0]);
    // Pinned so that a change of algorithm (which would change every seeded run) is noticed.
    Random::InitState(1);
    EXPECT_EQ(Random::NextUInt(), 2442144158u);
}

TEST(Random, IntegerRangeIsHalfOpenAndCoversEveryValue) {
    Random::InitState(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(-1, 3);
        ASSERT_GE(v, -1);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    // Range(-1, 3) can give -1, 0, 1 or 2, so four distinct values mean none is left out.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // A reversed range gives its first argument, just as an empty one does.
    EXPECT_EQ(Random::Range(5, 2), 5);
    EXPECT_EQ(Random::Range(0, 1), 0);
}

TEST(Random, ValueStaysInTheClosedUnitRange) {
    Random::InitState(99);
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 10000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, 0.01f);
    EXPECT_GT(high, 0.99f);
    float r = Random::Range(2.0f, 3.0f);
    EXPECT_GE(r, 2.0f);
    EXPECT_LE(r, 3.0f);
}
