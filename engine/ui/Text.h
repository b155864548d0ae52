#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// A string drawn inside its object's rect. Labels let the pointer through by default, so a
// button's caption does not hide the button from clicks.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;  // UTF-8
    int fontSize = 14;  // reference pixels
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;       // break lines at the rect's width; otherwise run past it
    bool truncate = false;  // cut off lines that do not fit the rect's height
    bool autoSize = false;  // pick the largest size in [minFontSize, maxFontSize] that fits
    int minFontSize = 10;
    int maxFontSize = 40;
};

}  // namespace engine
