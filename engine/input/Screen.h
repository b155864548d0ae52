#pragma once

namespace engine {

// Facts about the display, set by the host (or the harness) on the current world's
// InputSystem. Without one they read as a 540x960 portrait phone at 160 dpi.
class Screen {
public:
    static int width();   // pixels
    static int height();  // pixels
    static float dpi();
};

}  // namespace engine
