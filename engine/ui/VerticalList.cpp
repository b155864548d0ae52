/*
 * Lays out a list's rows by writing the anchors, pivots and positions of their UIRects. Layout
 * makes two passes: the first stacks the rows from the top and totals the content height, the
 * second shifts them by the scroll offset, which can be clamped only once that total is known. The
 * list is registered with the EventSystem while enabled.
 */
#include "engine/ui/VerticalList.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIRect.h"

namespace engine {

void VerticalList::SetScrollOffset(float offset) {
    if (std::isnan(offset)) return;
    m_ScrollOffset = offset;
    Layout();
}

void VerticalList::Layout() {
    float y = paddingTop;
    int rows = 0;
    for (const auto& child : gameObject().children()) {
        if (!child->activeSelf() || child->isDestroyed()) continue;
        UIRect* rect = child->GetComponent<UIRect>();
        if (!rect) continue;
        // Spacing goes between rows only, so the first one starts right at the top padding.
        if (rows++ > 0) y += spacing;
        if (controlChildWidth) {
            rect->anchorMin.x = 0.0f;
            rect->anchorMax.x = 1.0f;
            // Paddings of 20 left and 10 right narrow the row by 30 and, with a centred pivot,
            // shift it 5 to the right.
            rect->sizeDelta.x = -(paddingLeft + paddingRight);
            rect->anchoredPosition.x = (paddingLeft - paddingRight) * 0.5f;
        }
        rect->anchorMin.y = rect->anchorMax.y = 1.0f;
        rect->pivot.y = 1.0f;
        rect->anchoredPosition.y = -y;  // the scroll offset is added below, once it is clamped
        y += std::max(rect->sizeDelta.y, 0.0f);
    }
    m_ContentHeight = y + paddingBottom;

    float visible = UIRect::FrameOf(gameObject()).local.height();
    m_ScrollOffset = std::clamp(m_ScrollOffset, 0.0f, std::max(0.0f, m_ContentHeight - visible));
    if (m_ScrollOffset == 0.0f) return;
    for (const auto& child : gameObject().children()) {
        if (!child->activeSelf() || child->isDestroyed()) continue;
        if (UIRect* rect = child->GetComponent<UIRect>()) rect->anchoredPosition.y += m_ScrollOffset;
    }
}

void VerticalList::OnEnable() {
    World::Current().System<EventSystem>().Register(*this);
    Layout();
}

void VerticalList::OnDisable() {
    // The system may be absent by now, so it is looked up and checked first.
    if (auto* events = World::Current().FindSystem<EventSystem>()) events->Unregister(*this);
}

}  // namespace engine
