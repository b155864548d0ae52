/*
 * Opens an SDL window with an OpenGL context and wraps its sizes, swap interval and buffer swap.
 * The constructor goes in a fixed order: choose the video driver, start SDL video, set the context
 * attributes, create the window, then the context, and last the calls that need a current context.
 * Each step that fails undoes the ones before it and throws a HostError whose code says whether
 * the display or the graphics was missing. The other methods work on the window and context
 * handles the constructor leaves behind.
 */
#include "host/window/Window.h"

#include <cstdlib>
#include <string_view>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/log/Log.h"
#include "host/window/HostError.h"

namespace host {

namespace {

// A variable set to the empty string counts as unset, so DISPLAY="" does not pass for a display.
bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// SDL falls back to its offscreen or dummy driver when nothing else works; an interactive
// window on those would be invisible.
bool IsHeadlessDriver(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

// SDL reads these attributes when it creates the window and the context, so they must be set
// before both. The reset clears what an earlier window may have left.
void SetContextAttributes(bool gles) {
    SDL_GL_ResetAttributes();
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

}  // namespace

// Only looks at the environment and connects to nothing, so SDL's start can still fail after a
// true.
bool Window::DisplayAvailable() {
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("SDL_VIDEODRIVER");
}

Window::Window(const WindowOptions& options) : m_Gles(options.gles) {
    if (options.offscreen) {
        // SDL picks its driver while video starts, so the hint has to come before
        // SDL_InitSubSystem.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else if (!DisplayAvailable()) {
        throw HostError(HostError::Code::NoDisplay, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw HostError(options.offscreen ? HostError::Code::NoGraphics : HostError::Code::NoDisplay,
                        std::string("SDL video does not start: ") + SDL_GetError());
    m_VideoDriver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // With SDL_VIDEODRIVER=dummy the driver was asked for by name and is kept; with only DISPLAY
    // set, ending up on dummy counts as no display.
    if (!options.offscreen && IsHeadlessDriver(m_VideoDriver) && !EnvSet("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw HostError(HostError::Code::NoDisplay, "no display: SDL found only its " + m_VideoDriver + " driver");
    }

    SetContextAttributes(m_Gles);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    m_Window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
    if (!m_Window) {
        // Copied before the cleanup, whose own SDL calls could replace the message.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw HostError(HostError::Code::NoGraphics, "the window does not open: " + error);
    }
    m_Context = SDL_GL_CreateContext(m_Window);
    if (!m_Context) {
        const std::string error = SDL_GetError();
        // The destructor does not run when a constructor throws, so the window and the video
        // subsystem are released here.
        SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw HostError(HostError::Code::NoGraphics,
                        std::string(m_Gles ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") + error);
    }
    SDL_GL_MakeCurrent(m_Window, m_Context);
    SetVsync(options.vsync);

    // GLSL wants the version line ahead of everything else in a shader, so this text has to come
    // first in each source.
    m_ShaderHeader = m_Gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, which std::string must not be built from.
    m_Description = std::string(version ? version : "?") + " / " + (renderer ? renderer : "?");
    engine::Log::Info("Window: " + m_VideoDriver + ", " + m_Description);
}

Window::~Window() {
    // Reverse order of creation: the context goes before its window, and the subsystem last.
    if (m_Context) SDL_GL_DeleteContext(m_Context);
    if (m_Window) SDL_DestroyWindow(m_Window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_Window, &w, &h);
    return {w, h};
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_Window, &w, &h);
    return {w, h};
}

void Window::SetSize(int width, int height) { SDL_SetWindowSize(m_Window, width, height); }

void Window::SetVsync(bool on) {
    // Adaptive vsync first (tears rather than stalls on a late frame), then plain vsync.
    if (on) {
        // A non-zero result means the driver refused the adaptive interval of -1.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
}

void Window::Swap() { SDL_GL_SwapWindow(m_Window); }

}  // namespace host
