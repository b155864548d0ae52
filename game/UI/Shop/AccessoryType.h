#pragma once

#include <cstdint>

namespace game {

// The three places a character wears an accessory; the number is how the screens and the
// profile tell them apart.
enum class AccessoryType : int32_t {
    Head = 0,
    Neck = 1,
    Hand = 2,
};

}  // namespace game
