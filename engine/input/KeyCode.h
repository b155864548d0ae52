#pragma once

#include <cstddef>

namespace engine {

// Keys the game and its text fields read. The host maps its own key codes onto these.
enum class KeyCode {
    None,
    Backspace,
    Tab,
    Return,
    KeypadEnter,
    Escape,  // also the phone's Back button
    Space,
    Delete,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Home,
    End,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Count  // not a key: the number of codes above
};

inline constexpr size_t k_KeyCodeCount = static_cast<size_t>(KeyCode::Count);

}  // namespace engine
