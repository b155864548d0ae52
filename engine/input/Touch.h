#pragma once

#include <glm/vec2.hpp>

namespace engine {

enum class TouchPhase {
    Began,       // the finger touched down this frame
    Moved,       // it moved this frame
    Stationary,  // it rests on the screen
    Ended,       // it lifted this frame
    Canceled,    // the system took it away (a call, the app losing focus)
};

// One finger on the screen as seen during a frame. Positions are in pixels, origin at the
// bottom-left corner of the screen, y growing upwards.
struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
    bool consumedByUI = false;      // it began over the UI; the game should leave it alone
};

}  // namespace engine
