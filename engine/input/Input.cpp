#include "engine/input/Input.h"

#include "engine/input/InputSystem.h"

namespace engine {

bool Input::GetKey(KeyCode key) {
    const InputSystem* input = InputSystem::Current();
    return input && input->GetKey(key);
}

bool Input::GetKeyDown(KeyCode key) {
    const InputSystem* input = InputSystem::Current();
    return input && input->GetKeyDown(key);
}

bool Input::GetKeyUp(KeyCode key) {
    const InputSystem* input = InputSystem::Current();
    return input && input->GetKeyUp(key);
}

int Input::touchCount() {
    const InputSystem* input = InputSystem::Current();
    return input ? input->touchCount() : 0;
}

Touch Input::GetTouch(int index) {
    const InputSystem* input = InputSystem::Current();
    if (!input) return Touch{0, {}, {}, TouchPhase::Canceled, false};
    return input->GetTouch(index);
}

bool Input::GetMouseButton(int button) {
    const InputSystem* input = InputSystem::Current();
    return button == 0 && input && input->mouseButton();
}

bool Input::GetMouseButtonDown(int button) {
    const InputSystem* input = InputSystem::Current();
    return button == 0 && input && input->mouseButtonDown();
}

bool Input::GetMouseButtonUp(int button) {
    const InputSystem* input = InputSystem::Current();
    return button == 0 && input && input->mouseButtonUp();
}

glm::vec2 Input::mousePosition() {
    const InputSystem* input = InputSystem::Current();
    return input ? input->mousePosition() : glm::vec2(0.0f);
}

std::string Input::inputString() {
    const InputSystem* input = InputSystem::Current();
    return input ? input->inputString() : std::string();
}

}  // namespace engine
