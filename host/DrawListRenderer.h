#pragma once

#include <array>
#include <filesystem>
#include <string>

#include <glm/glm.hpp>

#include "host/GlObjects.h"
#include "host/ShaderProgram.h"

struct ImDrawList;
struct ImFont;
struct ImGuiContext;

namespace host {

// Dear ImGui as a 2D drawing library: it owns an ImGui context with the UI font baked at a few
// sizes, hands out a full-screen draw list each frame and draws the lists with our own GL
// code. ImGui's windows and widgets are not used; the engine's UI tree is the UI.
class DrawListRenderer {
public:
    DrawListRenderer(const std::string& shaderHeader, const std::filesystem::path& fontFile);
    ~DrawListRenderer();
    DrawListRenderer(const DrawListRenderer&) = delete;
    DrawListRenderer& operator=(const DrawListRenderer&) = delete;

    // Starts a frame of `size` pixels and returns the list to draw into.
    ImDrawList& BeginFrame(glm::ivec2 size, float deltaSeconds);
    // Draws what was put into the list over the bound framebuffer.
    void EndFrame();

    // Draw commands of shapes (everything but text) should use this texture id: they are
    // drawn without any texture lookup, which software renderers pay dearly for per pixel.
    void* solidTexture() const { return m_SolidId; }
    void* fontTexture() const { return m_FontId; }

    // The baked font that looks best at `pixelSize` (the smallest one at least that large).
    ImFont* FontFor(float pixelSize) const;
    bool hasFont() const { return m_HasFont; }

    static constexpr std::array<float, 4> k_FontSizes = {18.0f, 32.0f, 56.0f, 96.0f};

private:
    ImGuiContext* m_Context = nullptr;
    std::array<ImFont*, k_FontSizes.size()> m_Fonts{};
    bool m_HasFont = false;
    ShaderProgram m_Program;       // textured: text
    ShaderProgram m_SolidProgram;  // untextured: shapes
    GLint u_Projection = -1, u_Texture = -1, u_SolidProjection = -1;
    void* m_SolidId = nullptr;
    void* m_FontId = nullptr;
    GlTexture m_FontTexture;
    GlVertexArray m_VertexArray;
    GlBuffer m_Vertices;
    GlBuffer m_Indices;
    glm::ivec2 m_Size{1, 1};
};

}  // namespace host
