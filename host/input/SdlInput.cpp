/*
 * Translates SDL events into key, text, mouse and touch calls on the engine's InputSystem. Handle
 * takes one event at a time, converts its position to bottom-left pixels and also records what is
 * held down. ReleaseAll uses that record to let go of everything when the matching up events may
 * not arrive. Fingers go through FingerSlot, which maps SDL's ids to small indices that stay fixed
 * while a finger is down.
 */
#include "host/input/SdlInput.h"

#include <SDL.h>

#include "engine/input/InputSystem.h"
#include "engine/input/KeyCode.h"

namespace host {

using engine::KeyCode;

engine::KeyCode SdlInput::Translate(int key) {
    // Relies on KeyCode listing letters and digits in unbroken order, as SDL does: SDLK_c becomes
    // A + 2.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    switch (key) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_AC_BACK: return KeyCode::Escape;  // the phone's Back button
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    default: return KeyCode::None;
    }
}

// Looks for the finger's own slot first and takes a free one only if `allocate` is set. An old id
// remains in m_Fingers after release, so m_FingerUsed decides whether a slot is taken.
int SdlInput::FingerSlot(int64_t sdlFinger, bool allocate) {
    for (size_t i = 0; i < m_Fingers.size(); ++i)
        if (m_FingerUsed[i] && m_Fingers[i] == sdlFinger) return static_cast<int>(i);
    if (!allocate) return -1;
    for (size_t i = 0; i < m_Fingers.size(); ++i)
        if (!m_FingerUsed[i]) {
            m_FingerUsed[i] = true;
            m_Fingers[i] = sdlFinger;
            return static_cast<int>(i);
        }
    return -1;  // more fingers than the engine tracks
}

void SdlInput::Handle(const SDL_Event& event, engine::InputSystem& input, glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    // A window 800 wide with a drawable 1600 wide gives a factor of 2. The lower bound of 1 avoids
    // dividing by zero for an empty window.
    const glm::vec2 toPixels = glm::vec2(drawableSize) / glm::max(glm::vec2(windowSize), glm::vec2(1.0f));
    auto mousePixels = [&](int x, int y) {
        // SDL counts y from the top: with a factor of 2 and a height of 1200, y = 100 becomes
        // 1000.
        return glm::vec2(x * toPixels.x, drawableSize.y - y * toPixels.y);
    };
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.repeat) break;  // held keys are held, not pressed again
        const KeyCode key = Translate(event.key.keysym.sym);
        if (key == KeyCode::None) break;
        const bool down = event.type == SDL_KEYDOWN;
        // Remembered so that ReleaseAll can send the key up.
        m_KeysDown[static_cast<size_t>(key)] = down;
        input.PushKey(key, down);
        break;
    }
    case SDL_TEXTINPUT:
        input.PushText(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        m_MousePosition = mousePixels(event.motion.x, event.motion.y);
        input.PushMouse(m_MousePosition, m_MouseDown);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Other buttons are ignored, since only one held state is tracked for the mouse.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
        m_MouseDown = event.type == SDL_MOUSEBUTTONDOWN;
        m_MousePosition = mousePixels(event.button.x, event.button.y);
        input.PushMouse(m_MousePosition, m_MouseDown);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse, already fed as the mouse
        // Only a finger going down may claim a slot, so moves and lifts of an untracked finger are
        // dropped.
        const int slot = FingerSlot(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
        if (slot < 0) break;
        // Finger coordinates run from 0 to 1, so they scale with the drawable directly: y = 0.25
        // at height 1200 becomes 900.
        const glm::vec2 position(event.tfinger.x * drawableSize.x, (1.0f - event.tfinger.y) * drawableSize.y);
        m_FingerPositions[slot] = position;
        const engine::TouchPhase phase = event.type == SDL_FINGERDOWN   ? engine::TouchPhase::Began
                                         : event.type == SDL_FINGERUP ? engine::TouchPhase::Ended
                                                                      : engine::TouchPhase::Moved;
        input.PushTouch(slot, position, phase);
        // Freed only after the touch is pushed; the next finger down may then reuse the index.
        if (event.type == SDL_FINGERUP) m_FingerUsed[slot] = false;
        break;
    }
    default:
        break;
    }
}

// Each flag is cleared as its release is sent, so a second call sends nothing. A cancelled finger
// still on the screen has no slot any more and is ignored until it goes down again.
void SdlInput::ReleaseAll(engine::InputSystem& input) {
    for (size_t key = 0; key < m_KeysDown.size(); ++key)
        if (m_KeysDown[key]) {
            m_KeysDown[key] = false;
            input.PushKey(static_cast<KeyCode>(key), false);
        }
    if (m_MouseDown) {
        m_MouseDown = false;
        // A release needs a position too, so the last known one is sent.
        input.PushMouse(m_MousePosition, false);
    }
    for (size_t i = 0; i < m_Fingers.size(); ++i)
        if (m_FingerUsed[i]) {
            m_FingerUsed[i] = false;
            input.PushTouch(static_cast<int>(i), m_FingerPositions[i], engine::TouchPhase::Canceled);
        }
}

}  // namespace host
