#pragma once

#include <cstdint>

namespace engine {

// The one global random generator. The algorithm is xoshiro128** (Blackman and Vigna),
// seeded through splitmix32 from one 32-bit seed, so a seed gives the same sequence on
// every machine and compiler.
//   Range(min, max) for integers: uniform in [min, max), Lemire's multiply-shift reduction
//                                 (returns min when max <= min)
//   value():                      uniform in [0, 1], both ends included (24-bit steps)
//   Range(min, max) for floats:   min + value() * (max - min), both ends included
class Random {
public:
    static void InitState(uint32_t seed);
    static int Range(int minInclusive, int maxExclusive);
    static float Range(float minInclusive, float maxInclusive);
    static float value();
    static uint32_t NextUInt();

private:
    static inline uint32_t s_State[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u};
};

}  // namespace engine
