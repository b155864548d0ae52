#pragma once

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/World.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace engine {

// Turns the raw events that the host (or a test harness) feeds in between frames into the
// per-frame view the game reads through Input and Screen: held keys with their down and up
// edges, touches with phases, the mouse (also reported as one touch) and typed text.
// Events pushed during a frame take effect at the start of the next one.
class InputSystem : public EngineSystem {
public:
    explicit InputSystem(World& world);

    // Feeding, by the host or the harness.
    void PushKey(KeyCode key, bool down);
    // A raw finger event: Began, Moved, Ended or Canceled (Stationary is derived, not fed).
    void PushTouch(int fingerId, glm::vec2 position, TouchPhase phase);
    // The mouse's position and whether its (left) button is held.
    void PushMouse(glm::vec2 position, bool buttonDown);
    void PushText(std::string_view utf8);
    void SetScreenSize(int width, int height);
    void SetDpi(float dpi);

    // The mouse shows up among the touches under this finger id.
    static constexpr int k_MouseFingerId = -1;
    static constexpr int k_MaxTouches = 10;

    // Reading (game code uses the Input and Screen facades).
    bool GetKey(KeyCode key) const { return Test(m_Held, key); }
    bool GetKeyDown(KeyCode key) const { return Test(m_Down, key); }
    bool GetKeyUp(KeyCode key) const { return Test(m_Up, key); }
    int touchCount() const { return m_TouchCount; }
    const Touch* FindTouch(int fingerId) const;
    const Touch& GetTouch(int index) const;
    bool mouseButton() const { return m_MouseHeld; }
    bool mouseButtonDown() const { return m_MouseDown; }
    bool mouseButtonUp() const { return m_MouseUp; }
    glm::vec2 mousePosition() const { return m_MousePosition; }
    bool mousePresent() const { return m_MousePresent; }  // a mouse has reported at least once
    const std::string& inputString() const { return m_FrameText; }
    int screenWidth() const { return m_ScreenWidth; }
    int screenHeight() const { return m_ScreenHeight; }
    float dpi() const { return m_Dpi; }

    // The UI marks touches that began over it, for the rest of their life.
    void MarkConsumed(int fingerId);

    void BeginFrame() override;

private:
    struct Event {
        enum class Kind { Key, Touch, Mouse } kind;
        KeyCode key = KeyCode::None;
        bool down = false;
        int fingerId = 0;
        glm::vec2 position{0.0f};
        TouchPhase phase = TouchPhase::Began;
    };
    struct Slot {
        Touch touch;
        glm::vec2 frameStart{0.0f};
    };

    static bool Test(const std::bitset<k_KeyCodeCount>& bits, KeyCode key) {
        size_t index = static_cast<size_t>(key);
        return index < k_KeyCodeCount && bits[index];
    }
    void ApplyKey(const Event& event);
    void ApplyMouse(const Event& event);
    // False when the event must wait for the next frame.
    bool ApplyTouch(const Event& event);
    Slot* FindSlot(int fingerId);
    void DropFinishedTouches();

    std::vector<Event> m_Pending;   // fed since the last frame start
    std::vector<Event> m_Carried;   // left over for the next frame (a touch that also ended)
    std::vector<Event> m_Applying;  // the batch of this frame start
    std::string m_PendingText;
    std::string m_FrameText;

    std::bitset<k_KeyCodeCount> m_Held;
    std::bitset<k_KeyCodeCount> m_Down;
    std::bitset<k_KeyCodeCount> m_Up;

    std::array<Slot, k_MaxTouches> m_Slots;
    int m_TouchCount = 0;
    std::array<int, k_MaxTouches> m_Deferred{};  // fingers whose later events wait this frame
    int m_DeferredCount = 0;

    bool m_MouseHeld = false;
    bool m_MouseDown = false;
    bool m_MouseUp = false;
    glm::vec2 m_MousePosition{0.0f};
    bool m_MousePresent = false;
    bool m_MouseFedDown = false;  // button state as fed, to translate mouse reports into touches
    glm::vec2 m_MouseFedPosition{0.0f};

    int m_ScreenWidth = 540;
    int m_ScreenHeight = 960;
    float m_Dpi = 160.0f;
};

}  // namespace engine
