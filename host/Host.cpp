/*
 * Runs the game in a window: it turns SDL events into quit, focus and pause state, steps the
 * engine, draws the world and shows the result. Play repeats PumpEvents, Engine::Step, Draw and
 * Present in real time, while RunFrames does so for a given number of frames at a fixed step.
 * Drawing goes straight to the window or, when m_Target exists, to an offscreen target that
 * Present copies over. ReadFrame and SaveScreenshot read from the same place Draw writes to.
 */
#include "host/Host.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/device/Application.h"
#include "engine/log/Log.h"
#include "host/DrawListRenderer.h"
#include "host/FrameLimiter.h"
#include "host/RenderTarget.h"
#include "host/SceneRenderer.h"

namespace host {

Host::Host(HostOptions options) : m_Options(std::move(options)) {
    // The window is made first because the renderers need its shader header and the target its
    // drawable size.
    m_Window = std::make_unique<Window>(m_Options.window);
    m_Scene = std::make_unique<SceneRenderer>(m_Window->shaderHeader());
    m_DrawLists = std::make_unique<DrawListRenderer>(m_Window->shaderHeader(), m_Options.fontFile);
    if (m_Options.drawOffscreen) m_Target = std::make_unique<RenderTarget>(m_Window->drawableSize());
}

Host::~Host() {
    // Present leaves its newest fence in a slot; it is freed here, in the body, because the
    // members are destroyed only afterwards.
    for (void*& fence : m_FrameFences)
        if (fence) glDeleteSync(static_cast<GLsync>(fence));
}

bool Host::PumpEvents(engine::World& world) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            m_Quit = true;
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(world, &event);
            break;
        default:
            break;
        }
    }
    return !m_Quit;
}

void Host::HandleWindowEvent(engine::World& world, const void* raw) {
    const auto& event = *static_cast<const SDL_Event*>(raw);
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The world hears only of changes: the argument assigns the flag and passes the new value
        // on, so a repeated event does nothing.
        if (!m_Focused) world.BroadcastApplicationFocus(m_Focused = true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (m_Focused) world.BroadcastApplicationFocus(m_Focused = false);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!m_Paused) world.BroadcastApplicationPause(m_Paused = true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (m_Paused) world.BroadcastApplicationPause(m_Paused = false);
        break;
    default:
        break;
    }
}

glm::ivec2 Host::frameSize() const { return m_Target ? m_Target->size() : m_Window->drawableSize(); }

void Host::Draw(engine::World& world, float deltaSeconds) {
    if (m_Target) {
        // Resized before frameSize() is read below, so that the scene and the draw list both get
        // the window's current size.
        m_Target->Resize(m_Window->drawableSize());
        m_Target->Bind();
    } else {
        RenderTarget::BindWindow();
    }
    const glm::ivec2 size = frameSize();
    m_Scene->Render(world, size);
    m_DrawLists->BeginFrame(size, deltaSeconds);
    m_DrawLists->EndFrame();
}

void Host::Present() {
    if (m_Target) m_Target->BlitToWindow(m_Window->drawableSize());
    m_Window->Swap();
    // At most one frame in flight: the driver may draw this frame while the engine prepares
    // the next, but never queues more (which would add a frame of input lag each time).
    const size_t slot = m_FramesPresented++ % 2;
    m_FrameFences[slot] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Frame 0 fills slot 0 and finds slot 1 empty; frame 1 fills slot 1 and waits for frame 0. The
    // wait gives up after one second, and the fence is deleted either way.
    if (void*& previous = m_FrameFences[1 - slot]) {
        glClientWaitSync(static_cast<GLsync>(previous), GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        glDeleteSync(static_cast<GLsync>(previous));
        previous = nullptr;
    }
}

std::vector<uint8_t> Host::ReadFrame() const {
    if (m_Target)
        m_Target->Bind();
    else
        RenderTarget::BindWindow();
    // Without a target this must run before Present, as a swap leaves the back buffer's contents
    // undefined.
    glReadBuffer(m_Target ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    return RenderTarget::ReadPixels(frameSize());
}

bool Host::SaveScreenshot(const std::filesystem::path& path) const {
    return RenderTarget::WritePng(path, frameSize(), ReadFrame());
}

void Host::Play(engine::Engine& engine, engine::Application* application) {
    FrameLimiter limiter;
    auto last = SDL_GetPerformanceCounter();
    while (PumpEvents(engine.world())) {
        if (application && application->IsQuitRequested()) break;
        const auto now = SDL_GetPerformanceCounter();
        const float delta = static_cast<float>(static_cast<double>(now - last) / SDL_GetPerformanceFrequency());
        last = now;
        engine.Step();
        Draw(engine.world(), delta);
        Present();
        limiter.Wait(application ? application->TargetFrameRate() : -1);
    }
    engine.world().BroadcastApplicationQuit();
}

void Host::RunFrames(engine::Engine& engine, int frames, float frameSeconds) {
    for (int i = 0; i < frames; ++i) {
        // The result is ignored, so a quit event does not shorten the run.
        PumpEvents(engine.world());
        engine.Step(frameSeconds);
        Draw(engine.world(), frameSeconds);
        // The last frame stays in the back buffer (or target) for reading.
        if (i + 1 < frames) Present();
    }
}

}  // namespace host
