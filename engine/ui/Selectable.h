#pragma once

#include "engine/core/Component.h"

namespace engine {

class EventSystem;

// A widget the player operates with the pointer. Only interactable widgets on active
// objects take clicks; a non-interactable one still blocks the pointer when it has a
// raycast-target graphic (its background image).
class Selectable : public Component {
public:
    bool interactable() const { return m_Interactable; }
    void SetInteractable(bool interactable);
    bool isInteractable() const { return m_Interactable && isActiveAndEnabled(); }

    // For the renderer.
    bool isPressed() const { return m_Pressed; }  // held down with the pointer still over it
    bool isHovered() const { return m_Hovered; }  // the mouse rests over it

protected:
    void OnDisable() override;

private:
    friend class EventSystem;
    bool m_Interactable = true;
    bool m_Pressed = false;
    bool m_Hovered = false;
};

}  // namespace engine
