#include "engine/input/Screen.h"

#include "engine/input/InputSystem.h"

namespace engine {

int Screen::width() {
    const InputSystem* input = InputSystem::Current();
    return input ? input->screenWidth() : 540;
}

int Screen::height() {
    const InputSystem* input = InputSystem::Current();
    return input ? input->screenHeight() : 960;
}

float Screen::dpi() {
    const InputSystem* input = InputSystem::Current();
    return input ? input->dpi() : 160.0f;
}

}  // namespace engine
