/*
 * Runs one pass per frame: layout, then touches, hover and keyboard. Touches feed a single press
 * record that BeginPress fills, MovePress updates and EndPress clears, and a release over the
 * pressed widget goes on to Activate. HitTest answers for all of them, walking the root canvases
 * that RefreshLayout has sorted, so the layout must be refreshed before pointers are read. Widgets
 * are remembered through handles, which are looked up again at each use because listeners may
 * change the scene between steps. Focus changes go through SetFocus, which ends the old field's
 * edit, or DropFocus, which does not.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VerticalList.h"

namespace engine {

namespace {

// Registering an item that is already in the list leaves its place unchanged.
template <class T>
void AddOnce(std::vector<Handle<T>>& list, T& item) {
    Handle<T> handle(&item);
    if (std::find(list.begin(), list.end(), handle) == list.end()) list.push_back(handle);
}

template <class T>
void RemoveFrom(std::vector<Handle<T>>& list, T& item) {
    std::erase(list, Handle<T>(&item));
}

}  // namespace

EventSystem::EventSystem(World& world) : m_Input(world.System<InputSystem>()) {
    m_Canvases.reserve(16);
    m_DrawOrder.reserve(16);
    m_Lists.reserve(16);
}

// ---- registration ----

void EventSystem::Register(Canvas& canvas) { AddOnce(m_Canvases, canvas); }
// Since the entry is erased, a canvas that is disabled and enabled again goes to the end and draws
// above others of equal sort order.
void EventSystem::Unregister(Canvas& canvas) { RemoveFrom(m_Canvases, canvas); }
void EventSystem::Register(VerticalList& list) { AddOnce(m_Lists, list); }
void EventSystem::Unregister(VerticalList& list) { RemoveFrom(m_Lists, list); }

void EventSystem::RefreshLayout() {
    // Dead handles go first, because the loops below dereference the entries without a check.
    std::erase_if(m_Canvases, [](const Handle<Canvas>& canvas) { return !canvas; });
    std::erase_if(m_Lists, [](const Handle<VerticalList>& list) { return !list; });
    m_DrawOrder.clear();
    // A nested canvas is reached as a node of its root's tree; listing it here too would hit test
    // it twice.
    for (const auto& canvas : m_Canvases)
        if (canvas->isRootCanvas()) m_DrawOrder.push_back(canvas);
    // Insertion sort: stable, allocation-free, and the list is short.
    for (size_t i = 1; i < m_DrawOrder.size(); ++i)
        for (size_t j = i; j > 0 && m_DrawOrder[j - 1]->sortOrder > m_DrawOrder[j]->sortOrder; --j)
            std::swap(m_DrawOrder[j - 1], m_DrawOrder[j]);
    for (const auto& list : m_Lists)
        if (list->isActiveAndEnabled()) list->Layout();
}

// ---- hit testing ----

bool EventSystem::TakesPointer(const GameObject& object) {
    for (const auto& component : object.components()) {
        if (!component->enabled() || component->isDestroyed()) continue;
        // The graphic's own flag decides, so it stops the pointer even on a widget that is not
        // interactable.
        if (auto* graphic = dynamic_cast<const Graphic*>(component.get()); graphic && graphic->raycastTarget) return true;
        // Without such a graphic, an interactable widget still takes the pointer over its own
        // rectangle.
        if (auto* selectable = dynamic_cast<const Selectable*>(component.get()); selectable && selectable->interactable())
            return true;
    }
    return false;
}

// Searches the subtree depth first and fills `hit` from the first element that takes the pointer.
// `frame` is the object's own frame, already computed by the caller.
bool EventSystem::HitNode(GameObject& object, const UIFrame& frame, glm::vec2 point, Hit& hit) const {
    if (!object.activeInHierarchy() || object.isDestroyed()) return false;
    bool inside = frame.screenRect().Contains(point);
    VerticalList* list = object.GetComponent<VerticalList>();
    bool clips = list && list->enabled() && list->scrollable;
    // A scrollable list hides its content outside its rectangle, so the whole subtree is skipped.
    // Under other nodes, children that stick out of their parent can still be hit.
    if (clips && !inside) return false;

    // Later children draw above earlier ones, and children above their parent.
    const auto& children = object.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (HitNode(**it, UIRect::ChildFrame(frame, **it), point, hit)) {
            // The recursion unwinds from the inside out, so with nested lists the innermost one is
            // kept.
            if (clips && !hit.scrollList) hit.scrollList = list;
            return true;
        }
    }
    if (!inside || !TakesPointer(object)) return false;
    hit.object = &object;
    if (clips) hit.scrollList = list;
    return true;
}

EventSystem::Hit EventSystem::HitTest(glm::vec2 screenPoint) const {
    Hit hit;
    // Drawing order is bottom first, so walking it backwards tests the topmost canvas first.
    for (auto it = m_DrawOrder.rbegin(); it != m_DrawOrder.rend(); ++it) {
        Canvas* canvas = it->Get();
        if (!canvas || !canvas->isActiveAndEnabled()) continue;
        if (HitNode(canvas->gameObject(), canvas->frame(), screenPoint, hit)) break;
    }
    // The click goes to the nearest widget at or above the element; a non-interactable one
    // swallows it.
    for (GameObject* at = hit.object; at; at = at->parent()) {
        // A disabled widget is passed over and the search goes on to its parents.
        if (auto* selectable = at->GetComponent<Selectable>(); selectable && selectable->enabled()) {
            if (selectable->isInteractable()) hit.target = selectable;
            break;
        }
    }
    return hit;
}

// ---- the frame ----

void EventSystem::BeginFrame() {
    // Positions must be current before the hit tests below. Keyboard input comes last, so that
    // text typed in the frame of a click goes to the newly focused field.
    RefreshLayout();
    // The field can no longer be edited, so it loses the focus without reporting an end of edit.
    if (InputField* field = m_Focused.Get(); field && !field->isInteractable()) DropFocus(*field);
    m_PointerOverUI = false;
    HandlePointers();
    UpdateHover();
    HandleKeyboard();
}

void EventSystem::EndOfFrame() { RefreshLayout(); }

void EventSystem::HandlePointers() {
    // A press whose finger vanished without a lift (the input stopped tracking it) ends unclicked.
    if (m_Press.active && !m_Input.FindTouch(m_Press.fingerId)) EndPress(m_Press.start, false);
    for (int i = 0; i < m_Input.touchCount(); ++i) {
        const Touch& touch = m_Input.GetTouch(i);
        // Only the finger that began the press moves or ends it.
        bool pressing = m_Press.active && m_Press.fingerId == touch.fingerId;
        switch (touch.phase) {
            case TouchPhase::Began: {
                // This applies to a second finger too, although it starts no press while one is
                // active.
                if (HitTest(touch.position).object) m_Input.MarkConsumed(touch.fingerId);
                if (!m_Press.active) BeginPress(touch.fingerId, touch.position);
                break;
            }
            case TouchPhase::Moved:
                if (pressing) MovePress(touch.position, touch.deltaPosition);
                break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended:
                if (pressing) EndPress(touch.position, true);
                break;
            case TouchPhase::Canceled:
                if (pressing) EndPress(touch.position, false);
                break;
        }
        // A finger that lifts in this frame no longer counts as being over the UI.
        if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled && HitTest(touch.position).object)
            m_PointerOverUI = true;
    }
}

void EventSystem::BeginPress(int fingerId, glm::vec2 position) {
    Hit hit = HitTest(position);
    // A press anywhere but on the focused field ends its edit.
    if (InputField* focused = m_Focused.Get(); focused && hit.target != focused) ClearFocus();

    // Recorded even without a target, so that a press on a list's background can still scroll it.
    m_Press = Press{true, fingerId, hit.target, hit.scrollList, position, false};
    if (!hit.target) return;
    hit.target->m_Pressed = true;
    // A slider jumps to the pointer as soon as it is pressed, before any movement.
    if (auto* slider = dynamic_cast<Slider*>(hit.target))
        slider->SetValueFromPointer(position, UIRect::FrameOf(slider->gameObject()).screenRect());
}

void EventSystem::MovePress(glm::vec2 position, glm::vec2 delta) {
    Selectable* target = m_Press.target.Get();
    // A widget that stops being interactable during the press loses it for good, but the list
    // around it can still be scrolled.
    if (target && !target->isInteractable()) {
        target->m_Pressed = false;
        m_Press.target.Reset();
        target = nullptr;
    }
    // A pressed slider takes the whole drag, so a list around it does not scroll.
    if (auto* slider = dynamic_cast<Slider*>(target)) {
        slider->SetValueFromPointer(position, UIRect::FrameOf(slider->gameObject()).screenRect());
        return;
    }
    VerticalList* list = m_Press.scrollList.Get();
    // With the threshold at 10, a finger going from y = 100 to y = 112 has moved 12 and starts the
    // scroll. The first step then covers all 12 pixels, not just the last frame's share.
    if (list && !m_Press.scrolling && glm::distance(position, m_Press.start) > dragThreshold) {
        // The finger drags the list: whatever it pressed will not be clicked.
        m_Press.scrolling = true;
        if (target) target->m_Pressed = false;
        m_Press.target.Reset();
        target = nullptr;
        delta = position - m_Press.start;  // the list follows the finger from where it started
    }
    if (m_Press.scrolling && list) {
        float scale = UIRect::FrameOf(list->gameObject()).scale.y;
        // The delta is in screen pixels and the list scrolls in its own units: 12 pixels at scale
        // 2 scroll it by 6.
        if (scale != 0.0f) list->ScrollBy(delta.y / scale);
        return;
    }
    // Sliding off the widget releases its pressed look, and sliding back restores it; the target
    // is kept meanwhile.
    if (target) target->m_Pressed = HitTest(position).target == target;
}

void EventSystem::EndPress(glm::vec2 position, bool released) {
    Selectable* target = m_Press.target.Get();
    // Cleared before the click runs its listeners, so that they find no press in progress.
    m_Press = Press{};
    if (!target) return;
    target->m_Pressed = false;
    // A press that turned into a scroll has no target left and returned above. Otherwise the
    // release must land on the same widget, still interactable.
    if (released && target->isInteractable() && HitTest(position).target == target) Activate(*target);
}

// Any clicked widget is counted, but only buttons and input fields do something further here.
void EventSystem::Activate(Selectable& target) {
    m_LastClicked = Handle<Selectable>(&target);
    ++m_ClickCount;
    if (auto* button = dynamic_cast<Button*>(&target))
        button->Click();
    else if (auto* field = dynamic_cast<InputField*>(&target))
        SetFocus(field);
}

void EventSystem::UpdateHover() {
    // Phones have no mouse: nothing hovers there.
    Hit hit = m_Input.mousePresent() ? HitTest(m_Input.mousePosition()) : Hit{};
    // An element without a widget still counts as UI under the mouse. The flag is only raised
    // here, so what the touches found stays.
    if (hit.object) m_PointerOverUI = true;
    Selectable* hovered = hit.target;
    // The old widget is cleared before the new one is marked, and a widget that is gone is skipped
    // by its handle.
    if (Selectable* previous = m_Hovered.Get(); previous && previous != hovered) previous->m_Hovered = false;
    if (hovered) hovered->m_Hovered = true;
    m_Hovered = Handle<Selectable>(hovered);
}

// ---- keyboard focus ----

InputField* EventSystem::focusedField() const { return m_Focused.Get(); }

void EventSystem::SetFocus(InputField* field) {
    // Asking for a field that cannot be used clears the focus instead.
    if (field && !field->isInteractable()) field = nullptr;
    InputField* previous = m_Focused.Get();
    if (previous == field) return;
    // The new focus is stored before the old field reports its end of edit. A listener of that
    // event may move the focus again, which is why the new field is told only if it still holds
    // it.
    m_Focused = Handle<InputField>(field);
    if (previous) previous->FocusLost(true);
    if (field && m_Focused.Get() == field) field->FocusGained();
}

void EventSystem::DropFocus(InputField& field) {
    // A field that does not hold the focus must not take it away from another.
    if (m_Focused.Get() != &field) return;
    m_Focused.Reset();
    field.FocusLost(false);
}

void EventSystem::HandleKeyboard() {
    InputField* field = m_Focused.Get();
    if (!field) return;
    // Typed text goes in before the editing keys, so a character and a Backspace in the same frame
    // cancel out if the character was accepted.
    if (!m_Input.inputString().empty()) field->Insert(m_Input.inputString());
    bool shift = m_Input.GetKey(KeyCode::LeftShift) || m_Input.GetKey(KeyCode::RightShift);
    if (m_Input.GetKeyDown(KeyCode::Backspace)) field->DeleteBackward();
    if (m_Input.GetKeyDown(KeyCode::Delete)) field->DeleteForward();
    if (m_Input.GetKeyDown(KeyCode::LeftArrow)) field->MoveCaret(-1, shift);
    if (m_Input.GetKeyDown(KeyCode::RightArrow)) field->MoveCaret(1, shift);
    if (m_Input.GetKeyDown(KeyCode::Home)) field->MoveCaretToStart(shift);
    if (m_Input.GetKeyDown(KeyCode::End)) field->MoveCaretToEnd(shift);
    // Listeners above may have moved the focus; only the field still focused ends its edit.
    if (m_Focused.Get() != field) return;
    // Escape ends the edit just as Enter does: the typed text stays and is reported.
    if (m_Input.GetKeyDown(KeyCode::Return) || m_Input.GetKeyDown(KeyCode::KeypadEnter) ||
        m_Input.GetKeyDown(KeyCode::Escape))
        ClearFocus();
}

}  // namespace engine
