#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UIFrame.h"

namespace engine {

class Canvas;
class GameObject;

// Placement of a UI node inside its parent's rectangle, in reference pixels.
// The anchors pick a point (min == max) or a span (min < max) of the parent, as fractions
// from its bottom-left corner. The node's size is the anchors' span plus `sizeDelta`; its
// pivot (a fraction of its own size) sits at the anchors' pivot point plus `anchoredPosition`.
// The object's transform scale scales the node and everything below it about the pivot.
class UIRect : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // Fills the parent exactly.
    void Stretch();
    // A fixed size at one anchor point of the parent, pivot on that same point.
    void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);

    // Where the node is on the screen now.
    ScreenRect screenRect() const;
    UIFrame frame() const;

    // The frame of any object: its root canvas's screen for the canvas itself, its parent's
    // frame for objects without a UIRect, and the whole screen at scale 1 outside canvases.
    static UIFrame FrameOf(const GameObject& object);
    // The frame of `child` given its parent's.
    static UIFrame ChildFrame(const UIFrame& parent, const GameObject& child);
    // The root canvas above (or on) an object; null outside canvases.
    static Canvas* RootCanvasOf(const GameObject& object);
};

}  // namespace engine
