#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/UIFrame.h"

namespace engine {

class Canvas;
class InputField;
class InputSystem;
class Selectable;
class VerticalList;

// Routes the player's pointer and keyboard to the UI, each frame right after the input
// edges: hit tests touches (the mouse is one) against the canvases, topmost first; turns a
// press and release over the same widget into a click; drags sliders and scrollable lists;
// keeps the keyboard focus of text fields. Touches that begin over the UI are marked as
// consumed, so that a click on a button is not also read by the game as a swipe.
// Made on first use by the UI components; it makes the InputSystem it reads.
class EventSystem : public EngineSystem {
public:
    explicit EventSystem(World& world);

    // What lies under a screen point.
    struct Hit {
        GameObject* object = nullptr;        // the topmost UI element that takes the pointer
        Selectable* target = nullptr;        // the interactable widget a click there would reach
        VerticalList* scrollList = nullptr;  // the scrollable list it lies in
    };
    Hit HitTest(glm::vec2 screenPoint) const;
    // True when, this frame, the mouse or a finger is over a UI element.
    bool isPointerOverUI() const { return m_PointerOverUI; }

    // Keyboard focus.
    InputField* focusedField() const;
    // Moves the focus (null clears it); the field that loses it ends its edit.
    void SetFocus(InputField* field);
    void ClearFocus() { SetFocus(nullptr); }

    // Root canvases in drawing order, bottom first (for the renderer).
    const std::vector<Handle<Canvas>>& canvases() const { return m_DrawOrder; }
    // Sorts the canvases and lays the lists out now (done at the start and end of each frame).
    void RefreshLayout();

    // The last widget a click reached, and how many clicks there were (tests use them).
    Handle<Selectable> lastClicked() const { return m_LastClicked; }
    uint64_t clickCount() const { return m_ClickCount; }

    // How far (pixels) a finger moves on a scrollable list before it scrolls instead of clicking.
    float dragThreshold = 10.0f;

    void BeginFrame() override;
    void EndOfFrame() override;

    // Kept up to date by the components themselves.
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);
    void Register(VerticalList& list);
    void Unregister(VerticalList& list);
    // A focused field that goes away gives up the focus without ending an edit.
    void DropFocus(InputField& field);

private:
    struct Press {
        bool active = false;
        int fingerId = 0;
        Handle<Selectable> target;
        Handle<VerticalList> scrollList;
        glm::vec2 start{0.0f};
        bool scrolling = false;
    };

    bool HitNode(GameObject& object, const UIFrame& frame, glm::vec2 point, Hit& hit) const;
    static bool TakesPointer(const GameObject& object);
    void HandlePointers();
    void BeginPress(int fingerId, glm::vec2 position);
    void MovePress(glm::vec2 position, glm::vec2 delta);
    void EndPress(glm::vec2 position, bool released);
    void Activate(Selectable& target);
    void UpdateHover();
    void HandleKeyboard();

    InputSystem& m_Input;
    std::vector<Handle<Canvas>> m_Canvases;   // in the order they were enabled
    std::vector<Handle<Canvas>> m_DrawOrder;  // root canvases by sort order
    std::vector<Handle<VerticalList>> m_Lists;
    Press m_Press;
    Handle<InputField> m_Focused;
    Handle<Selectable> m_Hovered;
    Handle<Selectable> m_LastClicked;
    uint64_t m_ClickCount = 0;
    bool m_PointerOverUI = false;
};

}  // namespace engine
