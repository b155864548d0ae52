#include "engine/input/Screen.h"

#include "engine/input/InputSystem.h"

namespace engine {

namespace {

// The current world's input; none before a world or its input exists, and then the facade
// reads as no key held, no touch and the default screen.
const InputSystem* CurrentInput() { return World::HasCurrent() ? World::Current().FindSystem<InputSystem>() : nullptr; }

}  // namespace

int Screen::width() {
    const InputSystem* input = CurrentInput();
    return input ? input->screenWidth() : 540;
}

int Screen::height() {
    const InputSystem* input = CurrentInput();
    return input ? input->screenHeight() : 960;
}

float Screen::dpi() {
    const InputSystem* input = CurrentInput();
    return input ? input->dpi() : 160.0f;
}

}  // namespace engine
