#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "host/render/GlObjects.h"
#include "host/render/ShaderProgram.h"
#include "host/ui/UiLayerCache.h"

struct ImDrawCmd;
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
    // Marks where the next layer of the UI starts in this frame's list (see UiLayerCache):
    // a layer that stays the same from frame to frame is drawn from a picture of it.
    void BeginLayer();
    // Draws what was put into the list over the bound framebuffer.
    void EndFrame();
    // Off: every layer is drawn from its commands, every frame.
    void SetLayerCaching(bool on) { m_CacheLayers = on; }
    const UiLayerCache& layerCache() const { return m_Layers; }

    // Draw commands of shapes (everything but text) should use this texture id: they are
    // drawn without any texture lookup, which software renderers pay dearly for per pixel.
    void* solidTexture() const { return m_SolidId; }
    void* fontTexture() const { return m_FontId; }

    // The baked font that looks best at `pixelSize` (the smallest one at least that large).
    ImFont* FontFor(float pixelSize) const;
    bool hasFont() const { return m_HasFont; }

    static constexpr std::array<float, 4> k_FontSizes = {18.0f, 32.0f, 56.0f, 96.0f};

private:
    // Indices [begin, end) of one draw command.
    struct Piece {
        const ImDrawCmd* command;
        int begin;
        int end;
    };
    // The parts of the list's draw commands that fall in indices [firstIndex, endIndex).
    static void CollectPieces(const ImDrawList& list, int firstIndex, int endIndex, std::vector<Piece>& pieces);
    UiLayerCache::Layer Describe(const ImDrawList& list, const std::vector<Piece>& pieces) const;
    // Draws into a target of `size` pixels whose top-left corner is `origin` on the screen.
    void DrawPieces(const std::vector<Piece>& pieces, glm::ivec2 origin, glm::ivec2 size);
    void DrawPicture(const UiLayerCache::Picture& picture, glm::ivec2 origin);
    static void BindVertexLayout(const GlVertexArray& array, const GlBuffer& vertices);

    ImGuiContext* m_Context = nullptr;
    std::array<ImFont*, k_FontSizes.size()> m_Fonts{};
    bool m_HasFont = false;
    ShaderProgram m_Program;       // textured: text
    ShaderProgram m_SolidProgram;  // untextured: shapes
    ShaderProgram m_PictureProgram;  // layers' pictures
    // Uniform locations, looked up once the programs are linked.
    GLint m_ProjectionUniform = -1;
    GLint m_TextureUniform = -1;
    GLint m_SolidProjectionUniform = -1;
    GLint m_PictureProjectionUniform = -1;
    void* m_SolidId = nullptr;
    void* m_FontId = nullptr;
    GlTexture m_FontTexture;
    GlVertexArray m_VertexArray;
    GlBuffer m_Vertices;
    GlBuffer m_Indices;
    GlVertexArray m_PictureArray;
    GlBuffer m_PictureVertices;
    glm::ivec2 m_Size{1, 1};
    ImDrawList* m_List = nullptr;    // this frame's, between BeginFrame and EndFrame
    std::vector<int> m_LayerStarts;  // first index of each marked layer
    std::vector<Piece> m_Pieces;     // of the layer being drawn; reused every frame
    UiLayerCache m_Layers;
    bool m_CacheLayers = true;
};

}  // namespace host
