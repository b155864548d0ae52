/*
 * Drives a world frame by frame and plays the user's part by queueing input and then running
 * frames. Raw gestures such as Tap and Swipe go straight to the InputSystem. ClickButton and Type
 * first find the object by path, have Reachable prove that a pointer at its centre would hit it,
 * and only then tap there. Expected failures come back as a Result whose message names the path
 * and the reason.
 */
#include "engine/harness/HeadlessGame.h"

#include <cmath>

#include <glm/common.hpp>

#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace engine {

namespace {

std::string Quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

std::string PointText(glm::vec2 point) {
    return "(" + std::to_string(static_cast<int>(std::lround(point.x))) + ", " +
           std::to_string(static_cast<int>(std::lround(point.y))) + ")";
}

}  // namespace

// A frame time that is zero, negative or NaN falls back to 1/60 s, since Seconds divides by it.
HeadlessGame::HeadlessGame(int screenWidth, int screenHeight, float frameSeconds)
    : m_World(),
      m_Engine(m_World, Engine::Clock::Simulated),
      m_Input(m_World.System<InputSystem>()),
      m_Events(m_World.System<EventSystem>()),
      m_FrameSeconds(frameSeconds > 0.0f ? frameSeconds : 1.0f / 60.0f) {
    Time::Reset();
    m_Input.SetScreenSize(screenWidth, screenHeight);
}

Result<void> HeadlessGame::LoadScene(std::string_view name) {
    if (!m_World.LoadSceneNow(name)) return Failure("Scene " + Quoted(name) + " could not be loaded");
    return {};
}

void HeadlessGame::Frames(int count) {
    for (int i = 0; i < count; ++i) m_Engine.Step(m_FrameSeconds);
}

void HeadlessGame::Seconds(double seconds) {
    if (!(seconds > 0.0)) return;
    // Rounds up to whole frames. The small subtraction absorbs floating-point noise, so a quotient
    // of 30.0000004 gives 30 frames and not 31, while 30.5 still gives 31.
    Frames(static_cast<int>(std::ceil(seconds / m_FrameSeconds - 1e-6)));
}

void HeadlessGame::PressKey(KeyCode key) {
    m_Input.PushKey(key, true);
    Frames(1);
    m_Input.PushKey(key, false);
    Frames(1);
}

// Down and lift each get a frame of their own, so a tap takes two frames.
void HeadlessGame::Tap(glm::vec2 screenPoint) {
    m_Input.PushTouch(k_FingerId, screenPoint, TouchPhase::Began);
    Frames(1);
    m_Input.PushTouch(k_FingerId, screenPoint, TouchPhase::Ended);
    Frames(1);
}

// Takes frames + 2 frames in all: one for the touch-down, one per move and one for the lift. From
// x = 0 to x = 100 with 5 frames, the moves land on 20, 40, 60, 80 and 100.
void HeadlessGame::Swipe(glm::vec2 from, glm::vec2 to, int frames) {
    if (frames < 1) frames = 1;
    m_Input.PushTouch(k_FingerId, from, TouchPhase::Began);
    Frames(1);
    for (int k = 1; k <= frames; ++k) {
        m_Input.PushTouch(k_FingerId, glm::mix(from, to, static_cast<float>(k) / static_cast<float>(frames)),
                          TouchPhase::Moved);
        Frames(1);
    }
    m_Input.PushTouch(k_FingerId, to, TouchPhase::Ended);
    Frames(1);
}

// The checks run from the object outwards to the screen, and the first one that fails supplies the
// message. The hit test comes last because it needs a current layout and a point on the screen.
Result<glm::vec2> HeadlessGame::Reachable(std::string_view path, const Selectable& widget) {
    const GameObject& object = widget.gameObject();
    if (!object.activeInHierarchy()) {
        const GameObject* hidden = &object;
        // Walks up to the root without stopping, so the outermost inactive ancestor is the one
        // reported. If both "Canvas" and "Canvas/Menu" are off, the message names "Canvas".
        for (const GameObject* at = &object; at; at = at->parent())
            if (!at->activeSelf()) hidden = at;
        std::string why = hidden == &object ? "" : " (" + Quoted(hidden->Path()) + " is inactive)";
        return Failure(Quoted(path) + " is inactive" + why);
    }
    if (!widget.enabled()) return Failure(Quoted(path) + " has its widget disabled");
    if (!widget.interactable()) return Failure(Quoted(path) + " is not interactable");
    Canvas* canvas = UIRect::RootCanvasOf(object);
    if (!canvas) return Failure(Quoted(path) + " is not under a Canvas");
    if (!canvas->enabled()) return Failure(Quoted(path) + " is on a disabled Canvas");

    // The rect below is read from the layout, so changes made since the last frame have to be
    // worked in first.
    m_Events.RefreshLayout();
    ScreenRect rect = UIRect::FrameOf(object).screenRect();
    if (!(rect.width() > 0.0f) || !(rect.height() > 0.0f))
        return Failure(Quoted(path) + " has an empty rect");
    const glm::vec2 point = rect.center();
    ScreenRect screen{{0.0f, 0.0f}, {static_cast<float>(m_Input.screenWidth()), static_cast<float>(m_Input.screenHeight())}};
    if (!screen.Contains(point))
        return Failure(Quoted(path) + " lies off screen, centred at " + PointText(point));
    EventSystem::Hit hit = m_Events.HitTest(point);
    // Comparing with the widget itself also rejects a hit on another selectable lying on top. The
    // two messages tell a covered widget from a point where nothing was hit.
    if (hit.target != &widget) {
        if (hit.object) return Failure(Quoted(path) + " is covered by " + Quoted(hit.object->Path()) + " at " + PointText(point));
        return Failure(Quoted(path) + " does not take the pointer at " + PointText(point));
    }
    return point;
}

Result<void> HeadlessGame::ClickButton(std::string_view path) {
    GameObject* object = Find(path);
    if (!object) return Failure("No object at " + Quoted(path));
    Button* button = object->GetComponent<Button>();
    if (!button) return Failure(Quoted(path) + " has no Button");
    Result<glm::vec2> point = Reachable(path, *button);
    if (!point) return Failure(point.error());

    // A click can run game code that destroys the button, so it is identified by handle and the
    // pointer is not used after the tap.
    Handle<Selectable> clicked(button);
    uint64_t clicksBefore = m_Events.clickCount();
    Tap(point.value());
    // Both tests are needed: lastClicked may still name this button from an earlier click, and a
    // risen count alone could belong to another widget.
    if (m_Events.clickCount() == clicksBefore || !(m_Events.lastClicked() == clicked))
        return Failure("The click on " + Quoted(path) + " did not reach it");
    return {};
}

Result<void> HeadlessGame::Type(std::string_view path, std::string_view text) {
    GameObject* object = Find(path);
    if (!object) return Failure("No object at " + Quoted(path));
    InputField* field = object->GetComponent<InputField>();
    if (!field) return Failure(Quoted(path) + " has no InputField");
    // A field that already has the focus is typed into directly, without the reachability checks
    // or a tap.
    if (!field->isFocused()) {
        Result<glm::vec2> point = Reachable(path, *field);
        if (!point) return Failure(point.error());
        Tap(point.value());
        if (!field->isFocused()) return Failure(Quoted(path) + " did not take the focus");
    }
    m_Input.PushText(text);
    Frames(1);
    return {};
}

// An active match in any scene wins over an inactive one. Loaded scenes are searched in order and
// the persistent scene last; the first inactive match is returned only when no scene gives an
// active one.
GameObject* HeadlessGame::Find(std::string_view path) const {
    GameObject* inactiveMatch = nullptr;
    auto look = [&](const Scene& scene) {
        GameObject* found = scene.Find(path);
        if (found && found->activeInHierarchy()) return found;
        if (found && !inactiveMatch) inactiveMatch = found;
        return static_cast<GameObject*>(nullptr);
    };
    for (Scene* scene : m_World.loadedScenes())
        if (GameObject* found = look(*scene)) return found;
    if (GameObject* found = look(m_World.persistentScene())) return found;
    return inactiveMatch;
}

// The object's own Text comes before its InputField, and a Text further down is the last resort,
// which is how a button's path yields its label.
std::optional<std::string> HeadlessGame::TextOf(std::string_view path) const {
    GameObject* object = Find(path);
    if (!object) return std::nullopt;
    if (auto* text = object->GetComponent<Text>()) return text->text;
    if (auto* field = object->GetComponent<InputField>()) return field->text();
    if (auto* text = object->GetComponentInChildren<Text>(true)) return text->text;
    return std::nullopt;
}

bool HeadlessGame::IsActive(std::string_view path) const {
    GameObject* object = Find(path);
    return object && object->activeInHierarchy();
}

}  // namespace engine
