#pragma once

#include <concepts>
#include <limits>

namespace engine {

// Integer arithmetic that stops at the ends of the type's range instead of wrapping (or, for
// signed types, running into undefined behaviour): a balance at its largest stays there.
template <std::integral T>
constexpr T SaturatingAdd(T value, T delta) {
    if (delta > 0 && value > std::numeric_limits<T>::max() - delta) return std::numeric_limits<T>::max();
    if (delta < 0 && value < std::numeric_limits<T>::min() - delta) return std::numeric_limits<T>::min();
    return value + delta;
}

template <std::integral T>
constexpr T SaturatingSubtract(T value, T delta) {
    if (delta < 0 && value > std::numeric_limits<T>::max() + delta) return std::numeric_limits<T>::max();
    if (delta > 0 && value < std::numeric_limits<T>::min() + delta) return std::numeric_limits<T>::min();
    return value - delta;
}

}  // namespace engine
