#pragma once

#include "engine/core/Component.h"

namespace engine {

// Stacks the active children of its object from the top down, each at its own height
// (its UIRect's sizeDelta.y), with spacing between them. A scrollable list clips its rows
// to its own rect and can be dragged to scroll; the scroll offset moves the rows up.
class VerticalList : public Component {
public:
    float spacing = 0.0f;
    float paddingLeft = 0.0f;
    float paddingRight = 0.0f;
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;
    bool controlChildWidth = true;  // rows span the list's width (less padding)
    bool scrollable = false;

    float scrollOffset() const { return m_ScrollOffset; }
    // Kept within [0, content height - visible height] at the next layout.
    void SetScrollOffset(float offset);
    void ScrollBy(float delta) { SetScrollOffset(m_ScrollOffset + delta); }
    float contentHeight() const { return m_ContentHeight; }

    // Places the rows now. The EventSystem does it every frame; call it after adding rows
    // when their places are needed within the same frame.
    void Layout();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float m_ScrollOffset = 0.0f;
    float m_ContentHeight = 0.0f;
};

}  // namespace engine
