#include "host/window/Host.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/device/Application.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/log/Log.h"
#include "host/audio/SdlAudioOutput.h"
#include "host/input/SdlInput.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneRenderer.h"
#include "host/ui/DrawListRenderer.h"
#include "host/ui/UiRenderer.h"
#include "host/window/FixedFrameClock.h"
#include "host/window/FrameLimiter.h"

namespace host {

Host::Host(HostOptions options) : m_Options(std::move(options)) {
    m_Window = std::make_unique<Window>(m_Options.window);
    m_Scene = std::make_unique<SceneRenderer>(m_Window->shaderHeader());
    m_DrawLists = std::make_unique<DrawListRenderer>(m_Window->shaderHeader(), m_Options.fontFile);
    m_Ui = std::make_unique<UiRenderer>(*m_DrawLists);
    m_Input = std::make_unique<SdlInput>();
    SDL_StopTextInput();  // on until a text field takes the keyboard (on phones it shows one)
    if (m_Options.drawOffscreen) m_Target = std::make_unique<RenderTarget>(m_Window->drawableSize());
}

Host::~Host() {
    for (void*& fence : m_FrameFences)
        if (fence) glDeleteSync(static_cast<GLsync>(fence));
}

bool Host::PumpEvents(engine::World& world) {
    auto& input = world.System<engine::InputSystem>();
    const glm::ivec2 windowSize = m_Window->size(), pixels = m_Window->drawableSize();
    input.SetScreenSize(pixels.x, pixels.y);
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
            m_Input->Handle(event, input, windowSize, pixels);
            break;
        }
    }
    return !m_Quit;
}

void Host::SyncTextInput(engine::World& world) {
    // Typing is on while a text field has the keyboard focus (a phone shows its keyboard).
    auto* events = world.FindSystem<engine::EventSystem>();
    const bool typing = events && events->focusedField();
    if (typing != static_cast<bool>(SDL_IsTextInputActive())) typing ? SDL_StartTextInput() : SDL_StopTextInput();
}

void Host::HandleWindowEvent(engine::World& world, const void* raw) {
    const auto& event = *static_cast<const SDL_Event*>(raw);
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!m_Focused) world.BroadcastApplicationFocus(m_Focused = true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Whatever was held when the window lost the keyboard will never be released here.
        m_Input->ReleaseAll(world.System<engine::InputSystem>());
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
        m_Target->Resize(m_Window->drawableSize());
        m_Target->Bind();
    } else {
        RenderTarget::BindWindow();
    }
    const glm::ivec2 size = frameSize();
    m_Scene->Render(world, size);
    ImDrawList& list = m_DrawLists->BeginFrame(size, deltaSeconds);
    m_Ui->Draw(world, list, size, engine::Time::realtimeSinceStartup());
    m_DrawLists->EndFrame();
}

void Host::Present() {
    if (m_Target) m_Target->BlitToWindow(m_Window->drawableSize());
    m_Window->Swap();
    // At most one frame in flight: the driver may draw this frame while the engine prepares
    // the next, but never queues more (which would add a frame of input lag each time).
    const size_t slot = m_FramesPresented++ % 2;
    m_FrameFences[slot] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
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
    glReadBuffer(m_Target ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    return RenderTarget::ReadPixels(frameSize());
}

bool Host::SaveScreenshot(const std::filesystem::path& path) const {
    return RenderTarget::WritePng(path, frameSize(), ReadFrame());
}

bool Host::AttachAudio(engine::World& world) {
    auto output = SdlAudioOutput::Open();
    if (!output) return false;
    world.System<engine::AudioSystem>().SetOutput(std::move(output));
    return true;
}

void Host::Play(engine::Engine& engine, engine::Application* application) {
    FrameLimiter limiter;
    auto last = SDL_GetPerformanceCounter();
    FixedFrameClock clock(k_WorldFrameSeconds, k_MaxWorldFramesPerDraw);
    while (PumpEvents(engine.world())) {
        if (application && application->isQuitRequested()) break;
        if (m_Paused) {
            // Minimised: the application is paused; sleep until the window system wakes us.
            SDL_WaitEventTimeout(nullptr, 100);
            last = SDL_GetPerformanceCounter();
            continue;
        }
        const auto now = SDL_GetPerformanceCounter();
        const float delta = static_cast<float>(static_cast<double>(now - last) / SDL_GetPerformanceFrequency());
        last = now;
        // The world runs in whole frames of one length, as many as the real time since the
        // last draw holds, so that a run is the same at any display rate and a recorded one
        // replays exactly; after a stall only a few are caught up. The screen is drawn once.
        for (int frames = clock.Advance(delta); frames > 0; --frames) engine.Step(k_WorldFrameSeconds);
        SyncTextInput(engine.world());
        Draw(engine.world(), delta);
        Present();
        limiter.Wait(application ? application->targetFrameRate() : -1);
    }
    engine.world().BroadcastApplicationQuit();
}

void Host::RunFrames(engine::Engine& engine, int frames, float frameSeconds) {
    for (int i = 0; i < frames; ++i) {
        PumpEvents(engine.world());
        engine.Step(frameSeconds);
        SyncTextInput(engine.world());
        Draw(engine.world(), frameSeconds);
        // The last frame stays in the back buffer (or target) for reading.
        if (i + 1 < frames) Present();
    }
}

}  // namespace host
