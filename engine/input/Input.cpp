/*
 * Gives game code static access to the current world's InputSystem. Each call looks the system up
 * afresh through CurrentInput and keeps nothing between calls, so it follows a change of world.
 * The answers are the state fixed at the last BeginFrame, so they stay the same however often they
 * are asked within a frame.
 */
#include "engine/input/Input.h"

#include "engine/input/InputSystem.h"

namespace engine {

namespace {

// The current world's input; none before a world or its input exists, and then the facade
// reads as no key held, no touch and the default screen.
const InputSystem* CurrentInput() { return World::HasCurrent() ? World::Current().FindSystem<InputSystem>() : nullptr; }

}  // namespace

bool Input::GetKey(KeyCode key) {
    const InputSystem* input = CurrentInput();
    return input && input->GetKey(key);
}

bool Input::GetKeyDown(KeyCode key) {
    const InputSystem* input = CurrentInput();
    return input && input->GetKeyDown(key);
}

bool Input::GetKeyUp(KeyCode key) {
    const InputSystem* input = CurrentInput();
    return input && input->GetKeyUp(key);
}

int Input::touchCount() {
    const InputSystem* input = CurrentInput();
    return input ? input->touchCount() : 0;
}

Touch Input::GetTouch(int index) {
    const InputSystem* input = CurrentInput();
    if (!input) return Touch{0, {}, {}, TouchPhase::Canceled, false};
    return input->GetTouch(index);
}

// The button number is tested first, so anything but 0 reads as false.
bool Input::GetMouseButton(int button) {
    const InputSystem* input = CurrentInput();
    return button == 0 && input && input->mouseButton();
}

bool Input::GetMouseButtonDown(int button) {
    const InputSystem* input = CurrentInput();
    return button == 0 && input && input->mouseButtonDown();
}

bool Input::GetMouseButtonUp(int button) {
    const InputSystem* input = CurrentInput();
    return button == 0 && input && input->mouseButtonUp();
}

glm::vec2 Input::mousePosition() {
    const InputSystem* input = CurrentInput();
    return input ? input->mousePosition() : glm::vec2(0.0f);
}

std::string Input::inputString() {
    const InputSystem* input = CurrentInput();
    return input ? input->inputString() : std::string();
}

}  // namespace engine
