#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/base/Result.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/KeyCode.h"
#include "engine/log/Log.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class Selectable;

// The game without a window, for tests, bots and benchmarks: a World and an Engine stepped
// at a fixed frame time, a screen of a given size, and the player's hands — keys, taps,
// swipes, and clicks on UI widgets found by path ("Canvas/Loadout/RunButton"). Clicks and
// typing go through the EventSystem at the widget's place on screen, so hit testing, focus
// and layout take part as they do for a player. Every line logged while it lives is kept.
// Only one may exist at a time (it owns the World).
class HeadlessGame {
public:
    explicit HeadlessGame(int screenWidth = 540, int screenHeight = 960, float frameSeconds = 1.0f / 60.0f);

    World& world() { return m_World; }
    Engine& engine() { return m_Engine; }
    InputSystem& input() { return m_Input; }
    EventSystem& events() { return m_Events; }
    LogCapture& log() { return m_Log; }
    float frameSeconds() const { return m_FrameSeconds; }
    void SetScreenSize(int width, int height) { m_Input.SetScreenSize(width, height); }

    // Scenes.
    void SetBuildList(std::vector<SceneRecipe> recipes) { m_World.SetBuildList(std::move(recipes)); }
    Result<void> LoadScene(std::string_view name);

    // Time: whole frames of the fixed length.
    void Frames(int count = 1);
    void Seconds(double seconds);  // enough frames to cover them

    // The player's hands. Each runs the frames it needs and returns when they are done.
    void PressKey(KeyCode key);                                   // down one frame, up the next
    void Tap(glm::vec2 screenPoint);                              // touch down one frame, lift the next
    void Swipe(glm::vec2 from, glm::vec2 to, int frames = 5);     // touch down, move over `frames`, lift
    Result<void> ClickButton(std::string_view path);                 // tap at the button's centre
    Result<void> Type(std::string_view path, std::string_view text);  // focus the field, type, one frame

    // Looking at the scene. Paths run from a scene root; inactive objects count.
    GameObject* Find(std::string_view path) const;
    template <class T>
    T* Get(std::string_view path) const {
        GameObject* object = Find(path);
        return object ? object->GetComponent<T>() : nullptr;
    }
    // The text of a Text or InputField on the object, or else of the first Text below it.
    std::optional<std::string> TextOf(std::string_view path) const;
    bool IsActive(std::string_view path) const;

    // The finger the harness touches with.
    static constexpr int k_FingerId = 90;

private:
    // The screen point where the widget at `path` can be reached, or why it cannot.
    Result<glm::vec2> Reachable(std::string_view path, const Selectable& widget);

    LogCapture m_Log;  // first, so that it sees everything the world logs
    World m_World;
    Engine m_Engine;
    InputSystem& m_Input;
    EventSystem& m_Events;
    float m_FrameSeconds;
};

}  // namespace engine
