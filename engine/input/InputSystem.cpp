/*
 * Turns input events pushed at any moment into a state that holds still for a whole frame. The
 * Push methods only queue; BeginFrame clears the one-frame flags, applies the queue in order and
 * works out touch phases and movement. It has to run once per frame before anything reads the
 * input. Touch events that would hide a phase from readers move to m_Carried and are applied first
 * in the next frame.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace engine {

InputSystem::InputSystem(World& /*world*/) {
    m_Pending.reserve(64);
    m_Carried.reserve(16);
    m_Applying.reserve(64);
}

void InputSystem::PushKey(KeyCode key, bool down) {
    // The code later indexes the key tables in ApplyKey, so values outside them are turned away
    // here.
    if (static_cast<size_t>(key) >= k_KeyCodeCount || key == KeyCode::None) return;
    m_Pending.push_back({Event::Kind::Key, key, down, 0, {}, TouchPhase::Began});
}

void InputSystem::PushTouch(int fingerId, glm::vec2 position, TouchPhase phase) {
    if (phase == TouchPhase::Stationary) return;  // derived each frame, never fed
    m_Pending.push_back({Event::Kind::Touch, KeyCode::None, false, fingerId, position, phase});
}

// The comparisons use the last report pushed, not the last frame's state, so several reports
// before one frame still give a correct down, move and up sequence. Moving with the button up
// feeds no finger.
void InputSystem::PushMouse(glm::vec2 position, bool buttonDown) {
    m_Pending.push_back({Event::Kind::Mouse, KeyCode::None, buttonDown, k_MouseFingerId, position, TouchPhase::Began});
    // The same report seen as a finger.
    if (buttonDown && !m_MouseFedDown)
        PushTouch(k_MouseFingerId, position, TouchPhase::Began);
    else if (buttonDown && position != m_MouseFedPosition)
        PushTouch(k_MouseFingerId, position, TouchPhase::Moved);
    else if (!buttonDown && m_MouseFedDown)
        PushTouch(k_MouseFingerId, position, TouchPhase::Ended);
    m_MouseFedDown = buttonDown;
    m_MouseFedPosition = position;
}

void InputSystem::PushText(std::string_view utf8) { m_PendingText.append(utf8); }

void InputSystem::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Error("Screen size must be positive, got " + std::to_string(width) + "x" + std::to_string(height) +
                   "; keeping " + std::to_string(m_ScreenWidth) + "x" + std::to_string(m_ScreenHeight));
        return;
    }
    m_ScreenWidth = width;
    m_ScreenHeight = height;
}

void InputSystem::SetDpi(float dpi) {
    // Written as a negated test so that NaN is rejected too.
    if (!(dpi > 0.0f)) {
        Log::Error("Screen dpi must be positive; keeping " + std::to_string(m_Dpi));
        return;
    }
    m_Dpi = dpi;
}

const Touch* InputSystem::FindTouch(int fingerId) const {
    for (int i = 0; i < m_TouchCount; ++i)
        if (m_Slots[i].touch.fingerId == fingerId) return &m_Slots[i].touch;
    return nullptr;
}

const Touch& InputSystem::GetTouch(int index) const {
    // The function returns a reference, so the answer for a bad index needs an object that
    // outlives the call.
    static const Touch none{0, {}, {}, TouchPhase::Canceled, false};
    if (index < 0 || index >= m_TouchCount) {
        Log::Error("GetTouch(" + std::to_string(index) + ") with " + std::to_string(m_TouchCount) + " touches");
        return none;
    }
    return m_Slots[index].touch;
}

// The mark lasts as long as the touch: BeginFrame leaves it alone, and only a new touch-down
// starts without it.
void InputSystem::MarkConsumed(int fingerId) {
    if (Slot* slot = FindSlot(fingerId)) slot->touch.consumedByUI = true;
}

InputSystem::Slot* InputSystem::FindSlot(int fingerId) {
    for (int i = 0; i < m_TouchCount; ++i)
        if (m_Slots[i].touch.fingerId == fingerId) return &m_Slots[i];
    return nullptr;
}

// Closes the gaps in place and keeps the order of the remaining fingers: with slots A, B, C and B
// ended, C moves to index 1. Ended touches stay visible for one full frame, since this runs at the
// start of the next.
void InputSystem::DropFinishedTouches() {
    int kept = 0;
    for (int i = 0; i < m_TouchCount; ++i) {
        TouchPhase phase = m_Slots[i].touch.phase;
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) continue;
        if (kept != i) m_Slots[kept] = m_Slots[i];
        ++kept;
    }
    m_TouchCount = kept;
}

void InputSystem::BeginFrame() {
    m_Down.reset();
    m_Up.reset();
    m_MouseDown = m_MouseUp = false;
    // Swapping hands over the typed text and lets both strings keep reusing their buffers.
    m_FrameText.swap(m_PendingText);
    m_PendingText.clear();

    DropFinishedTouches();
    // Each surviving touch starts the frame as Stationary at its present position; the events and
    // the last loop then change that.
    for (int i = 0; i < m_TouchCount; ++i) {
        m_Slots[i].touch.phase = TouchPhase::Stationary;
        m_Slots[i].frameStart = m_Slots[i].touch.position;
    }

    // Events left over from the last frame go first, in their order.
    m_Applying.clear();
    m_Applying.insert(m_Applying.end(), m_Carried.begin(), m_Carried.end());
    m_Applying.insert(m_Applying.end(), m_Pending.begin(), m_Pending.end());
    m_Carried.clear();
    m_Pending.clear();
    m_DeferredCount = 0;

    for (const Event& event : m_Applying) {
        switch (event.kind) {
            case Event::Kind::Key: ApplyKey(event); break;
            case Event::Kind::Mouse: ApplyMouse(event); break;
            case Event::Kind::Touch:
                if (!ApplyTouch(event)) m_Carried.push_back(event);
                break;
        }
    }

    // Movement is the net change over the frame: 10 to 14 to 20 gives 10, and a finger that
    // returns to its start stays Stationary. Only Stationary becomes Moved, so a Began or Ended
    // touch keeps its phase even if it moved.
    for (int i = 0; i < m_TouchCount; ++i) {
        Slot& slot = m_Slots[i];
        slot.touch.deltaPosition = slot.touch.position - slot.frameStart;
        if (slot.touch.phase == TouchPhase::Stationary && slot.touch.deltaPosition != glm::vec2(0.0f))
            slot.touch.phase = TouchPhase::Moved;
    }
}

// Only real changes count, so key repeats raise no new down flag. A press and release within one
// frame sets both flags and leaves the key not held.
void InputSystem::ApplyKey(const Event& event) {
    size_t index = static_cast<size_t>(event.key);
    if (event.down && !m_Held[index]) {
        m_Held[index] = true;
        m_Down[index] = true;
    } else if (!event.down && m_Held[index]) {
        m_Held[index] = false;
        m_Up[index] = true;
    }
}

void InputSystem::ApplyMouse(const Event& event) {
    m_MousePosition = event.position;
    m_MousePresent = true;
    if (event.down && !m_MouseHeld) m_MouseDown = true;
    if (!event.down && m_MouseHeld) m_MouseUp = true;
    m_MouseHeld = event.down;
}

// Returns false when the event must wait for the next frame. Down, up, down of one finger in a
// single batch spreads over three frames: Began first, then Ended, then Began again.
bool InputSystem::ApplyTouch(const Event& event) {
    // Once one event of a finger waits for the next frame, all its later ones wait too.
    auto deferredEnd = m_Deferred.begin() + m_DeferredCount;
    if (std::find(m_Deferred.begin(), deferredEnd, event.fingerId) != deferredEnd) return false;
    auto defer = [&] {
        if (m_DeferredCount < k_MaxTouches) m_Deferred[m_DeferredCount++] = event.fingerId;
        return false;
    };

    Slot* slot = FindSlot(event.fingerId);
    bool ending = event.phase == TouchPhase::Ended || event.phase == TouchPhase::Canceled;
    if (event.phase == TouchPhase::Began) {
        if (slot) {
            TouchPhase current = slot->touch.phase;
            // A finger that lifted this frame comes back down in the next one.
            if (current == TouchPhase::Ended || current == TouchPhase::Canceled) return defer();
            slot->touch.position = event.position;  // a repeated touch-down is a move
            return true;
        }
        // Reported as handled so that it is not carried over; the finger's later events find no
        // slot and are dropped below.
        if (m_TouchCount == k_MaxTouches) return true;  // more fingers than we track: ignored
        Slot& fresh = m_Slots[m_TouchCount++];
        fresh.touch = Touch{event.fingerId, event.position, {}, TouchPhase::Began, false};
        fresh.frameStart = event.position;
        return true;
    }
    if (!slot) return true;  // a finger we never saw go down: nothing to update
    TouchPhase current = slot->touch.phase;
    // The touch is already over this frame, so a late move or second lift must not alter it.
    if (current == TouchPhase::Ended || current == TouchPhase::Canceled) return true;
    if (ending && current == TouchPhase::Began) {
        // Touched and lifted within one frame: show the touch-down now and the lift next frame,
        // so that readers see both.
        slot->touch.position = event.position;
        return defer();
    }
    slot->touch.position = event.position;
    // A plain move changes only the position here; BeginFrame sets the Moved phase once all events
    // are in.
    if (ending) slot->touch.phase = event.phase;
    return true;
}

}  // namespace engine
