#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace engine {

// What the player did this frame, for game code. Reads the current world's InputSystem;
// with none, nothing is pressed and nothing touches the screen.
class Input {
public:
    static bool GetKey(KeyCode key);      // held
    static bool GetKeyDown(KeyCode key);  // went down this frame (also when it came up again)
    static bool GetKeyUp(KeyCode key);    // came up this frame

    // Fingers on the screen; the mouse counts as one while its button is held.
    static int touchCount();
    static Touch GetTouch(int index);

    // Only button 0 (the primary button) is tracked; other buttons read as never pressed.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static glm::vec2 mousePosition();

    // UTF-8 text typed this frame.
    static std::string inputString();
};

}  // namespace engine
