#pragma once

#include <glm/common.hpp>
#include <glm/vec2.hpp>

#include "engine/ui/ScreenRect.h"

namespace engine {

// Where a UI node sits on the screen: its own rectangle in its local units and the mapping
// of those units to screen pixels (screen = origin + scale * local). Children lay out inside
// `local`; the mapping carries the canvas scale and the nodes' transform scales.
struct UIFrame {
    ScreenRect local;
    glm::vec2 origin{0.0f};
    glm::vec2 scale{1.0f};

    glm::vec2 ToScreen(glm::vec2 localPoint) const { return origin + scale * localPoint; }
    ScreenRect screenRect() const {
        glm::vec2 a = ToScreen(local.min), b = ToScreen(local.max);
        return {glm::min(a, b), glm::max(a, b)};
    }
};

}  // namespace engine
