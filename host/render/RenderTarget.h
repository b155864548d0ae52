#pragma once

#include <filesystem>
#include <vector>

#include <glm/glm.hpp>

#include "host/render/GlObjects.h"

namespace host {

// An off-screen colour + depth framebuffer. Screenshots and tests draw into one of a fixed
// size, so the picture never depends on what the window system did with the window.
class RenderTarget {
public:
    explicit RenderTarget(glm::ivec2 size);

    glm::ivec2 size() const { return m_Size; }
    void Resize(glm::ivec2 size);
    void Bind() const;
    static void BindWindow();
    // Copies this target into the window's back buffer (scaled to `windowSize`).
    void BlitToWindow(glm::ivec2 windowSize) const;

    // Reads the bound framebuffer's pixels, top row first, 8-bit RGBA.
    static std::vector<uint8_t> ReadPixels(glm::ivec2 size);
    // Writes top-row-first RGBA pixels as a PNG. False (and a log line) when the file cannot be written.
    static bool WritePng(const std::filesystem::path& path, glm::ivec2 size, const std::vector<uint8_t>& pixels);

private:
    void Allocate();

    glm::ivec2 m_Size;
    GlFramebuffer m_Framebuffer;
    GlRenderbuffer m_Color;
    GlRenderbuffer m_Depth;
};

}  // namespace host
