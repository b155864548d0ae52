/*
 * Works out where a UI object lies on the screen from its chain of parents. FrameOf recurses
 * upwards until it meets a root canvas or runs out of parents, then ChildFrame turns each parent's
 * frame into its child's on the way back down. No result is kept here, so a changed anchor, size
 * or scale shows in the next call.
 */
#include "engine/ui/UIRect.h"

#include <glm/common.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine {

void UIRect::Stretch() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {0.0f, 0.0f};
    sizeDelta = {0.0f, 0.0f};
}

void UIRect::Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    // Sharing one point means an anchor of (1, 1) with position (-10, -10) holds the node's
    // top-right corner 10 units inside the parent's.
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

ScreenRect UIRect::screenRect() const { return FrameOf(gameObject()).screenRect(); }

UIFrame UIRect::frame() const { return FrameOf(gameObject()); }

UIFrame UIRect::ChildFrame(const UIFrame& parent, const GameObject& child) {
    const UIRect* rect = child.GetComponent<UIRect>();
    if (!rect) return parent;
    glm::vec2 parentSize = parent.local.size();
    glm::vec2 anchorLow = parent.local.min + parentSize * rect->anchorMin;
    glm::vec2 anchorHigh = parent.local.min + parentSize * rect->anchorMax;
    // A sizeDelta more negative than the anchors' span gives size zero, not an inverted rect.
    glm::vec2 size = glm::max(anchorHigh - anchorLow + rect->sizeDelta, glm::vec2(0.0f));
    glm::vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * rect->pivot + rect->anchoredPosition;
    glm::vec3 scale = child.transform().localScale();

    UIFrame frame;
    frame.origin = parent.ToScreen(pivotPoint);
    frame.scale = parent.scale * glm::vec2(scale.x, scale.y);
    // The pivot is the local zero, so scaling leaves it in place: a size of 100 with pivot 0.25
    // runs from -25 to 75.
    frame.local = {-size * rect->pivot, size * (glm::vec2(1.0f) - rect->pivot)};
    return frame;
}

UIFrame UIRect::FrameOf(const GameObject& object) {
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) return canvas->frame();
    if (const GameObject* parent = object.parent()) return ChildFrame(FrameOf(*parent), object);
    glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    return ChildFrame(UIFrame{ScreenRect{{0.0f, 0.0f}, screen}, {0.0f, 0.0f}, {1.0f, 1.0f}}, object);
}

Canvas* UIRect::RootCanvasOf(const GameObject& object) {
    Canvas* found = nullptr;
    // The walk goes on after a hit, so the topmost canvas wins over nested ones.
    for (const GameObject* at = &object; at; at = at->parent())
        if (Canvas* canvas = at->GetComponent<Canvas>()) found = canvas;
    return found;
}

}  // namespace engine
