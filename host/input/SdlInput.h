#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

union SDL_Event;

#include "engine/input/KeyCode.h"

namespace engine {
class InputSystem;
}  // namespace engine

namespace host {

// Feeds SDL's keyboard, mouse, touch and text events into the engine's InputSystem, in
// drawable pixels with the origin at the bottom-left (the engine's screen convention).
// The mouse is one finger; touches synthesised from the mouse (and the other way round)
// are dropped so that nothing counts twice.
class SdlInput {
public:
    // `windowSize` and `drawableSize` convert window coordinates to pixels.
    void Handle(const SDL_Event& event, engine::InputSystem& input, glm::ivec2 windowSize, glm::ivec2 drawableSize);
    // Lets go of everything held (focus lost): no key or finger stays down in the game.
    void ReleaseAll(engine::InputSystem& input);

    static engine::KeyCode Translate(int sdlKeycode);

private:
    int FingerSlot(int64_t sdlFinger, bool allocate);

    std::array<int64_t, 10> m_Fingers{};  // SDL finger id per engine finger id (0 = free)
    std::array<bool, 10> m_FingerUsed{};
    std::array<glm::vec2, 10> m_FingerPositions{};
    bool m_MouseDown = false;
    glm::vec2 m_MousePosition{0.0f};
    std::array<bool, engine::k_KeyCodeCount> m_KeysDown{};
};

}  // namespace host
