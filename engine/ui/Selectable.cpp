/*
 * Clears the pressed and hovered flags when a widget stops being interactable or is disabled.
 */
#include "engine/ui/Selectable.h"

namespace engine {

void Selectable::SetInteractable(bool interactable) {
    m_Interactable = interactable;
    if (!interactable) m_Pressed = m_Hovered = false;
}

void Selectable::OnDisable() { m_Pressed = m_Hovered = false; }

}  // namespace engine
