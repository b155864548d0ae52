/*
 * Produces random numbers from one shared state, which each draw advances, so results depend on
 * the order of draws across the whole program. The integer and float helpers each scale a single
 * NextUInt result.
 */
#include "engine/core/Random.h"

namespace engine {

namespace {
uint32_t SplitMix32(uint32_t& x) {
    uint32_t z = (x += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}
// Needs k from 1 to 31, since shifting a 32-bit value by 32 is undefined.
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::InitState(uint32_t seed) {
    uint32_t x = seed;
    for (auto& word : s_State) word = SplitMix32(x);
    // xoshiro must not start from all zeros.
    if ((s_State[0] | s_State[1] | s_State[2] | s_State[3]) == 0) s_State[0] = 1;
}

uint32_t Random::NextUInt() {
    uint32_t* s = s_State;
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns without a draw, so it leaves the sequence where it was.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first because the span of two ints can exceed an int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // For a span of 6, a draw of 0x80000000 is half the range and gives 3.
    uint64_t scaled = (static_cast<uint64_t>(NextUInt()) * span) >> 32;
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(scaled));
}

float Random::value() {
    // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come out.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + value() * (maxInclusive - minInclusive);
}

}  // namespace engine
