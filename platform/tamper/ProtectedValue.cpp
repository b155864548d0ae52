/*
 * Storing a protected value draws a mask and seals the masked bits with it; reading recomputes the
 * seal, and a mismatch ends up in the TamperGuard.
 */
#include "platform/tamper/ProtectedValue.h"

#include <random>

#include "platform/tamper/TamperGuard.h"

namespace platform::detail {

uint64_t NewMask() {
    // Each thread seeds its own generator on first use, so drawing a mask needs no lock.
    thread_local std::mt19937_64 generator{(static_cast<uint64_t>(std::random_device{}()) << 32) ^
                                           std::random_device{}()};
    return generator();
}

uint64_t Seal(uint64_t masked, uint64_t mask) {
    // splitmix64's finaliser over the masked bits mixed with the key.
    uint64_t z = masked + 0x9E3779B97F4A7C15ull * (mask | 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void ReportChangedValue() { TamperGuard::Instance().Report("a protected value was changed in memory"); }

}  // namespace platform::detail
