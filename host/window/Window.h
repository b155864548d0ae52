#pragma once

#include <string>

#include <glm/glm.hpp>

struct SDL_Window;

namespace host {

struct WindowOptions {
    std::string title = "Tarnwick";
    int width = 540;   // phones are portrait
    int height = 960;
    bool gles = false;  // OpenGL ES 3.0 instead of desktop OpenGL 3.3 core
    bool vsync = true;
    bool hidden = false;
    // Render without any display server: SDL's offscreen driver on EGL (screenshots, CI).
    bool offscreen = false;
};

// The SDL window with its OpenGL context, made current on the calling thread.
// Throws HostError when there is no display or no usable OpenGL.
class Window {
public:
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return m_Window; }
    bool gles() const { return m_Gles; }
    // First lines of every shader of this context: version and precision.
    const std::string& shaderHeader() const { return m_ShaderHeader; }
    // "OpenGL 4.5 (Core Profile) Mesa ... / llvmpipe", for logs and the benchmark.
    const std::string& description() const { return m_Description; }
    const std::string& videoDriver() const { return m_VideoDriver; }

    // Size in window coordinates (input) and in pixels (drawing); they differ on high-DPI screens.
    glm::ivec2 size() const;
    glm::ivec2 drawableSize() const;
    void SetSize(int width, int height);
    void SetVsync(bool on);
    void Swap();

    // True when SDL would open a real window here: a display server is reachable, or a video
    // driver was asked for by name in SDL_VIDEODRIVER.
    static bool DisplayAvailable();

private:
    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    bool m_Gles = false;
    std::string m_ShaderHeader;
    std::string m_Description;
    std::string m_VideoDriver;
};

}  // namespace host
