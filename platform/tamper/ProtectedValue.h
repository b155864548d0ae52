#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

#include "engine/base/Saturating.h"

namespace platform {

namespace detail {
// A fresh random mask for each protected value; not the game's random generator, so that
// protecting a value never changes a seeded run.
uint64_t NewMask();
// A keyed checksum of the masked bits.
uint64_t Seal(uint64_t masked, uint64_t mask);
// Tells the tamper guard.
void ReportChangedValue();
}  // namespace detail

// A number kept in memory so that a memory editor cannot change it unnoticed. The value is
// stored masked with a random key and sealed with a keyed checksum, so searching memory for
// it finds nothing but a decoy: a plain copy that is never read as the value. A change of the
// decoy or of the masked bits is reported to the TamperGuard when the value is next read,
// and the read still answers the value that was last set through the wrapper (when only the
// decoy was changed) or the damaged value (when the masked bits were).
// Integer arithmetic (+=, -=, ++) saturates at the type's limits instead of wrapping: a score
// or a balance at its largest stays there, it never turns negative.
template <class T>
    requires(std::same_as<T, int32_t> || std::same_as<T, int64_t> || std::same_as<T, float> ||
             std::same_as<T, double>)
class ProtectedValue {
public:
    ProtectedValue(T value = T{}) { Set(value); }

    T Get() const {
        T value = Decode();
        if (!isIntact()) detail::ReportChangedValue();
        return value;
    }
    void Set(T value) {
        m_Mask = detail::NewMask();
        m_Masked = ToBits(value) ^ m_Mask;
        m_Seal = detail::Seal(m_Masked, m_Mask);
        m_Decoy = value;
    }

    // True when nothing changed the value behind the wrapper's back.
    bool isIntact() const {
        return m_Seal == detail::Seal(m_Masked, m_Mask) && ToBits(m_Decoy) == ToBits(Decode());
    }

    operator T() const { return Get(); }
    ProtectedValue& operator=(T value) {
        Set(value);
        return *this;
    }
    ProtectedValue& operator+=(T delta) {
        Set(Add(Get(), delta));
        return *this;
    }
    ProtectedValue& operator-=(T delta) {
        Set(Subtract(Get(), delta));
        return *this;
    }
    ProtectedValue& operator++() { return *this += T{1}; }

private:
    static constexpr T Add(T value, T delta) {
        if constexpr (std::integral<T>) return engine::SaturatingAdd(value, delta);
        else return value + delta;
    }
    static constexpr T Subtract(T value, T delta) {
        if constexpr (std::integral<T>) return engine::SaturatingSubtract(value, delta);
        else return value - delta;
    }

    static uint64_t ToBits(T value) {
        if constexpr (sizeof(T) == 4)
            return std::bit_cast<uint32_t>(value);
        else
            return std::bit_cast<uint64_t>(value);
    }
    static T FromBits(uint64_t bits) {
        if constexpr (sizeof(T) == 4)
            return std::bit_cast<T>(static_cast<uint32_t>(bits));
        else
            return std::bit_cast<T>(bits);
    }
    T Decode() const { return FromBits((m_Masked ^ m_Mask) & (sizeof(T) == 4 ? 0xFFFFFFFFull : ~0ull)); }

    uint64_t m_Mask = 0;
    uint64_t m_Masked = 0;
    uint64_t m_Seal = 0;
    T m_Decoy{};  // what a memory search finds; only compared, never handed out
};

using ProtectedInt = ProtectedValue<int32_t>;
using ProtectedDouble = ProtectedValue<double>;

}  // namespace platform
