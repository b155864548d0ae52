/*
 * Checks interactability once, before any listener runs; true doesn't mean one exists.
 */
#include "engine/ui/Button.h"

namespace engine {

bool Button::Click() {
    if (!isInteractable()) return false;
    onClick.Invoke();
    return true;
}

}  // namespace engine
