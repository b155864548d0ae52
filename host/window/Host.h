#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "host/window/Window.h"

namespace engine {
class Application;
class Engine;
class World;
}  // namespace engine

namespace host {

class SceneRenderer;
class DrawListRenderer;
class RenderTarget;
class SdlInput;
class UiRenderer;

struct HostOptions {
    WindowOptions window;
    std::filesystem::path fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Draw into an off-screen framebuffer of the window's size and copy it to the window:
    // what screenshots and tests read is then exactly what was drawn.
    bool drawOffscreen = false;
};

// The window layer: opens the window, turns SDL events into engine input and application
// events, draws the world (scene, then UI) and presents it. It only reads the scene.
class Host {
public:
    explicit Host(HostOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Window& window() { return *m_Window; }
    SceneRenderer& sceneRenderer() { return *m_Scene; }
    DrawListRenderer& drawLists() { return *m_DrawLists; }
    UiRenderer& uiRenderer() { return *m_Ui; }

    // Handles every pending SDL event. False once the player closed the window.
    bool PumpEvents(engine::World& world);
    // Draws one frame of the world (the scene, then the UI over it).
    void Draw(engine::World& world, float deltaSeconds);
    // Shows the frame drawn last.
    void Present();
    // The pixels of the frame drawn last, top row first, RGBA.
    std::vector<uint8_t> ReadFrame() const;
    glm::ivec2 frameSize() const;
    bool SaveScreenshot(const std::filesystem::path& path) const;

    // Plays the world's audio through the sound device; false (silent, no error) without one.
    bool AttachAudio(engine::World& world);

    // The interactive loop until the window closes or the application quits: real time is run
    // as whole world frames of k_WorldFrameSeconds (the engine on the simulated clock), the
    // screen drawn once after them.
    void Play(engine::Engine& engine, engine::Application* application);
    static constexpr float k_WorldFrameSeconds = 1.0f / 60.0f;  // a run log's frame time too
    static constexpr int k_MaxWorldFramesPerDraw = 4;
    // Runs `frames` frames of `frameSeconds` simulated time, drawing each (screenshots).
    void RunFrames(engine::Engine& engine, int frames, float frameSeconds);

    bool paused() const { return m_Paused; }

private:
    void HandleWindowEvent(engine::World& world, const void* event);
    void SyncTextInput(engine::World& world);

    HostOptions m_Options;
    std::unique_ptr<Window> m_Window;
    std::unique_ptr<SceneRenderer> m_Scene;
    std::unique_ptr<DrawListRenderer> m_DrawLists;
    std::unique_ptr<UiRenderer> m_Ui;
    std::unique_ptr<SdlInput> m_Input;
    std::unique_ptr<RenderTarget> m_Target;  // when drawing off-screen
    void* m_FrameFences[2] = {nullptr, nullptr};  // GLsync of the last two presented frames
    uint64_t m_FramesPresented = 0;
    bool m_Quit = false;
    bool m_Paused = false;   // minimised: the application is paused
    bool m_Focused = true;
};

}  // namespace host
