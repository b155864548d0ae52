#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// Calls its click listeners when pressed and released over it with the pointer.
class Button : public Selectable {
public:
    UIEvent<> onClick;

    // What a completed click does; ignored (false) while not interactable or inactive.
    bool Click();
};

}  // namespace engine
