/*
 * Turns the ImGui draw list of a frame into GL calls and replays layers from pictures of them
 * where the cache says so. A frame runs from BeginFrame, through drawing into the returned list
 * with BeginLayer marks in between, to EndFrame. There the marked list is cut into layers;
 * CollectPieces finds a layer's share of the draw commands, Describe sums it up, and the cache's
 * plan leads to DrawPieces, DrawPicture or both. These helpers share GL state: whoever changes the
 * vertex array, framebuffer or scissor test must put it back for the next layer.
 */
#include "host/ui/DrawListRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#include <imgui.h>

#include "engine/log/Log.h"

namespace host {

namespace {

// Serves both the text and the solid program. The attribute locations must match those in
// BindVertexLayout.
constexpr const char* k_VertexShader = R"(
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 2) in vec4 a_Color;
uniform mat4 u_Projection;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = u_Projection * vec4(a_Position, 0.0, 1.0);
}
)";

constexpr const char* k_SolidFragmentShader = R"(
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = v_Color; }
)";

// The atlas is white with the glyph's coverage in its alpha, so the product is the vertex colour
// cut to the glyph's shape.
constexpr const char* k_FragmentShader = R"(
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D u_Texture;
out vec4 o_Color;
void main() { o_Color = v_Color * texture(u_Texture, v_UV); }
)";

// A layer's picture goes back on screen pixel for pixel, as it is: no colour to interpolate
// (fetching texels by gl_FragCoord costs llvmpipe more than a nearest lookup does).
constexpr const char* k_PictureVertexShader = R"(
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_UV;
uniform mat4 u_Projection;
out vec2 v_UV;
void main() {
    v_UV = a_UV;
    gl_Position = u_Projection * vec4(a_Position, 0.0, 1.0);
}
)";

// Passes the stored premultiplied colour on untouched; the blending in DrawPicture counts on that.
constexpr const char* k_PictureFragmentShader = R"(
in vec2 v_UV;
uniform sampler2D u_Picture;
out vec4 o_Color;
void main() { o_Color = texture(u_Picture, v_UV); }
)";

}  // namespace

DrawListRenderer::DrawListRenderer(const std::string& shaderHeader, const std::filesystem::path& fontFile)
    : m_Program(shaderHeader, k_VertexShader, k_FragmentShader),
      m_SolidProgram(shaderHeader, k_VertexShader, k_SolidFragmentShader),
      m_PictureProgram(shaderHeader, k_PictureVertexShader, k_PictureFragmentShader) {
    IMGUI_CHECKVERSION();
    // The context current before is put back at the end, so that creating this renderer does not
    // take ImGui away from another user of it.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    m_Context = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_Context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the game
    io.LogFilename = nullptr;

    // Latin-1 covers the game's texts and player names typed on a Western keyboard; 0x2022 is
    // the mask bullet, 0x2026 the ellipsis between a board's top rows and the player's.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2022, 0x2022, 0x2026, 0x2026, 0};
    // With an error code, exists() does not throw; a path that cannot be examined counts as
    // missing and leads to the built-in font.
    std::error_code error;
    if (std::filesystem::exists(fontFile, error)) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        // The atlas keeps the pointer to the ranges until it is built, which is why they are
        // static. Only the first size decides whether the font counts as loaded; if it fails, the
        // fallback fills every slot.
        for (size_t i = 0; i < k_FontSizes.size(); ++i)
            m_Fonts[i] = io.Fonts->AddFontFromFileTTF(fontFile.c_str(), k_FontSizes[i], &config, ranges);
        m_HasFont = m_Fonts[0] != nullptr;
    }
    if (!m_HasFont) {
        engine::Log::Warning("UI font not found at " + fontFile.string() + "; using the built-in bitmap font");
        m_Fonts.fill(io.Fonts->AddFontDefault());
    }
    // Must be set before GetTexDataAsRGBA32, which builds the atlas. The gap keeps linear
    // filtering from picking up neighbouring glyphs.
    io.Fonts->TexGlyphPadding = 2;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    glBindTexture(GL_TEXTURE_2D, m_FontTexture.name());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The GL name travels through ImGui inside the texture id; DrawPieces casts it back.
    m_FontId = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(m_FontTexture.name()));
    io.Fonts->SetTexID(m_FontId);
    io.Fonts->ClearTexData();
    // Any id that is not a GL texture name of ours marks solid shapes; the font's name + 1 is free.
    m_SolidId = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(m_FontTexture.name()) + 0x10000);
    // Thin lines from the atlas would need the texture; draw them as geometry instead.
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    m_SolidProjectionUniform = m_SolidProgram.Uniform("u_Projection");

    m_ProjectionUniform = m_Program.Uniform("u_Projection");
    m_TextureUniform = m_Program.Uniform("u_Texture");
    m_PictureProjectionUniform = m_PictureProgram.Uniform("u_Projection");
    m_PictureProgram.Use();
    // A program keeps its uniform values, so setting the sampler to unit 0 once is enough.
    glUniform1i(m_PictureProgram.Uniform("u_Picture"), 0);
    BindVertexLayout(m_VertexArray, m_Vertices);
    // The index buffer binding belongs to the vertex array that is bound, so this must come before
    // the picture's array replaces it. The picture is drawn without indices and needs none.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices.name());
    BindVertexLayout(m_PictureArray, m_PictureVertices);
    glBindVertexArray(0);
    if (previous) ImGui::SetCurrentContext(previous);
}

DrawListRenderer::~DrawListRenderer() { ImGui::DestroyContext(m_Context); }

ImFont* DrawListRenderer::FontFor(float pixelSize) const {
    // Allows a font to be enlarged by about a tenth before moving to the next size: 19 pixels asks
    // for 17.1 and gets the 18 font, 21 asks for 18.9 and gets the 32 one. Beyond the largest, the
    // 96 font is stretched.
    for (size_t i = 0; i < k_FontSizes.size(); ++i)
        if (k_FontSizes[i] >= pixelSize * 0.9f) return m_Fonts[i];
    return m_Fonts.back();
}

ImDrawList& DrawListRenderer::BeginFrame(glm::ivec2 size, float deltaSeconds) {
    ImGui::SetCurrentContext(m_Context);
    // At least one pixel each way, since the projections divide by the size.
    m_Size = glm::max(size, glm::ivec2(1));
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(m_Size.x), static_cast<float>(m_Size.y));
    io.DeltaTime = deltaSeconds > 0.0f ? deltaSeconds : 1.0f / 60.0f;
    ImGui::NewFrame();
    m_List = ImGui::GetBackgroundDrawList();
    // EndFrame adds marks of its own to this vector, so it has to be emptied before the new
    // frame's marks arrive.
    m_LayerStarts.clear();
    return *m_List;
}

void DrawListRenderer::BeginLayer() {
    // The index count so far is where the next shape's indices will go. Outside a frame there is
    // no list and the call does nothing.
    if (m_List) m_LayerStarts.push_back(m_List->IdxBuffer.Size);
}

void DrawListRenderer::EndFrame() {
    ImGui::SetCurrentContext(m_Context);
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    std::vector<int>& layerStarts = m_LayerStarts;  // emptied by the next BeginFrame
    // Clearing m_List makes BeginLayer a no-op until the next frame; the old pointer still tells
    // the marked list from ImGui's others.
    const ImDrawList* layered = std::exchange(m_List, nullptr);
    if (!data || data->CmdListsCount == 0) {
        m_Layers.Trim(0);
        return;
    }

    // Filling a picture binds another framebuffer, so the caller's is remembered to return to it.
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_CULL_FACE);
    // Without a depth test, later commands simply cover earlier ones, which is the order the UI
    // relies on.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    m_Program.Use();
    glUniform1i(m_TextureUniform, 0);

    // Counts only layers that have something to draw, so a layer's cache index depends on the
    // non-empty ones before it.
    size_t layers = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList& list = *data->CmdLists[n];
        // The vertex array comes first: the index upload below goes to whichever index buffer the
        // bound array holds.
        glBindVertexArray(m_VertexArray.name());
        glBindBuffer(GL_ARRAY_BUFFER, m_Vertices.name());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size * sizeof(ImDrawVert)),
                     list.VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.IdxBuffer.Size * sizeof(ImDrawIdx)),
                     list.IdxBuffer.Data, GL_STREAM_DRAW);
        if (&list != layered || !m_CacheLayers) {
            CollectPieces(list, 0, list.IdxBuffer.Size, m_Pieces);
            DrawPieces(m_Pieces, glm::ivec2(0), m_Size);
            continue;
        }
        // The layers are the index ranges between the marks; the first starts at 0.
        if (layerStarts.empty() || layerStarts.front() != 0) layerStarts.insert(layerStarts.begin(), 0);
        // The closing mark ends the last layer. With marks 120 and 300 in a list of 480 indices,
        // the vector becomes 0, 120, 300, 480 and gives the layers [0, 120), [120, 300) and [300,
        // 480).
        layerStarts.push_back(list.IdxBuffer.Size);
        for (size_t l = 0; l + 1 < layerStarts.size(); ++l) {
            // Two marks with nothing drawn between them make an empty layer.
            if (layerStarts[l] >= layerStarts[l + 1]) continue;
            CollectPieces(list, layerStarts[l], layerStarts[l + 1], m_Pieces);
            const std::vector<Piece>& pieces = m_Pieces;
            if (pieces.empty()) continue;
            const size_t index = layers++;
            const UiLayerCache::Layer layer = Describe(list, pieces);
            const UiLayerCache::Action action = m_Layers.Plan(index, layer);
            if (action == UiLayerCache::Action::Draw) {
                DrawPieces(pieces, glm::ivec2(0), m_Size);
                continue;
            }
            UiLayerCache::Picture& picture = m_Layers.PictureOf(index);
            // Any action other than Draw ends in showing the picture; only Fill repaints it first.
            if (action == UiLayerCache::Action::Fill) {
                // Drawn over transparent black, the usual blending leaves colours multiplied
                // by their coverage: a premultiplied picture of the layer.
                glBindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer.name());
                // glClear obeys the scissor rectangle, and the one left by the last piece would
                // leave old pixels in the picture.
                glDisable(GL_SCISSOR_TEST);
                glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                glEnable(GL_SCISSOR_TEST);
                DrawPieces(pieces, layer.min, picture.size);
                glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
                glBindVertexArray(m_VertexArray.name());
            }
            DrawPicture(picture, layer.min);
            // DrawPicture leaves its own array and vertex buffer bound; the next layer's indexed
            // draws need the list's.
            glBindVertexArray(m_VertexArray.name());
            glBindBuffer(GL_ARRAY_BUFFER, m_Vertices.name());
        }
    }
    m_Layers.Trim(layers);
    glViewport(0, 0, m_Size.x, m_Size.y);
    // Scissoring and blending are switched off again, but the depth test and face culling stay
    // disabled: code that draws afterwards must enable them itself if it needs them.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void DrawListRenderer::CollectPieces(const ImDrawList& list, int firstIndex, int endIndex, std::vector<Piece>& pieces) {
    // The vector is reused, and its pieces point into the list's command buffer, so they are good
    // for this frame only.
    pieces.clear();
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback || cmd.ElemCount == 0) continue;  // the UI adds no callbacks
        const ImVec4 clip = cmd.ClipRect;
        // An empty clip rectangle shows nothing, and a negative size would be an error to
        // glScissor.
        if (clip.z <= clip.x || clip.w <= clip.y) continue;
        // ImGui merges neighbouring commands with the same clip and texture, so a layer mark can
        // fall inside one. A command over indices [90, 150) gives the layer [120, 300) the piece
        // [120, 150).
        const int begin = std::max(static_cast<int>(cmd.IdxOffset), firstIndex);
        const int end = std::min(static_cast<int>(cmd.IdxOffset + cmd.ElemCount), endIndex);
        if (begin < end) pieces.push_back({&cmd, begin, end});
    }
}

UiLayerCache::Layer DrawListRenderer::Describe(const ImDrawList& list, const std::vector<Piece>& pieces) const {
    // A hash of what the pieces draw (vertices through their indices, clip rectangles,
    // textures and the screen), taken eight bytes at a time: it runs over every UI vertex
    // every frame.
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    auto word = [&hash](uint64_t w) {
        // The multiplication carries changes only towards the higher bits; the shift below brings
        // them back down, so that the next word meets them all.
        hash = (hash ^ w) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    };
    auto mix = [&word](const void* bytes, size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (; size >= 8; size -= 8, p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            word(w);
        }
        // The last one to seven bytes are padded with zeros to a full word. For a 20-byte vertex
        // that is its colour, after two words of position and uv.
        uint64_t rest = 0;
        std::memcpy(&rest, p, size);
        if (size) word(rest);
    };
    // A resize must change the hash even if no vertex moves.
    mix(&m_Size, sizeof m_Size);
    ImVec2 low(1e30f, 1e30f), high(-1e30f, -1e30f);
    double fragments = 0.0;
    for (const Piece& piece : pieces) {
        const ImVec4 clip = piece.command->ClipRect;
        const ImTextureID texture = piece.command->GetTexID();
        mix(&clip, sizeof clip);
        mix(&texture, sizeof texture);
        ImVec2 pieceLow(1e30f, 1e30f), pieceHigh(-1e30f, -1e30f);
        // Hashes the vertices the indices lead to, not the index values: when an earlier layer
        // grows and shifts this one's vertices along the buffer, the hash stays the same.
        for (int i = piece.begin; i + 2 < piece.end; i += 3) {
            const ImDrawVert* v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = &list.VtxBuffer[list.IdxBuffer[i + k]];
                static_assert(sizeof(ImDrawVert) == 20, "position, uv and colour, packed");
                mix(v[k], sizeof(ImDrawVert));
                pieceLow = ImVec2(std::min(pieceLow.x, v[k]->pos.x), std::min(pieceLow.y, v[k]->pos.y));
                pieceHigh = ImVec2(std::max(pieceHigh.x, v[k]->pos.x), std::max(pieceHigh.y, v[k]->pos.y));
            }
            // Half the cross product of two edges is the triangle's area: (0,0), (10,0), (0,4)
            // adds 20. Clipping is ignored and overlapping triangles each count, so this estimates
            // the pixels shaded rather than the area covered.
            fragments += std::abs((v[1]->pos.x - v[0]->pos.x) * (v[2]->pos.y - v[0]->pos.y) -
                                  (v[2]->pos.x - v[0]->pos.x) * (v[1]->pos.y - v[0]->pos.y)) * 0.5;
        }
        // Each piece's bounds are cut to its own clip rectangle before they join the layer's, so
        // content scrolled out of view does not enlarge the layer.
        low = ImVec2(std::min(low.x, std::max(pieceLow.x, clip.x)), std::min(low.y, std::max(pieceLow.y, clip.y)));
        high = ImVec2(std::max(high.x, std::min(pieceHigh.x, clip.z)), std::max(high.y, std::min(pieceHigh.y, clip.w)));
    }
    UiLayerCache::Layer layer;
    layer.contents = hash;
    // Rounded down here and up for the far corner, so partly covered pixels are included: 10.4 to
    // 20.2 becomes 10 to 21.
    layer.min = glm::clamp(glm::ivec2(static_cast<int>(std::floor(low.x)), static_cast<int>(std::floor(low.y))),
                           glm::ivec2(0), m_Size);
    layer.max = glm::clamp(glm::ivec2(static_cast<int>(std::ceil(high.x)), static_cast<int>(std::ceil(high.y))),
                           glm::ivec2(0), m_Size);
    layer.fragments = fragments;
    return layer;
}

void DrawListRenderer::DrawPieces(const std::vector<Piece>& pieces, glm::ivec2 origin, glm::ivec2 size) {
    glViewport(0, 0, size.x, size.y);
    // Top-left origin, y down, like the UI's coordinates; `origin` is the target's top-left corner.
    const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    const float ox = static_cast<float>(origin.x), oy = static_cast<float>(origin.y);
    // Column by column, as GL expects. It maps the origin to the target's top-left corner: with a
    // width of 200 and an origin at x = 50, x = 50 lands on -1 and x = 250 on 1.
    const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, -1, 0, -1.0f - 2.0f * ox / w, 1.0f + 2.0f * oy / h, 0, 1};
    m_SolidProgram.Use();
    glUniformMatrix4fv(m_SolidProjectionUniform, 1, GL_FALSE, projection);
    m_Program.Use();
    glUniformMatrix4fv(m_ProjectionUniform, 1, GL_FALSE, projection);
    // Alpha has its own source factor of one so that it adds up as coverage: half-opaque over an
    // empty picture stores 0.5, where the colour factors would store 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Matches m_Program, the program put to use last above; the loop switches only when the kind
    // of command changes.
    bool solid = false;
    for (const Piece& piece : pieces) {
        const ImDrawCmd& cmd = *piece.command;
        const ImVec4 clip(cmd.ClipRect.x - ox, cmd.ClipRect.y - oy, cmd.ClipRect.z - ox, cmd.ClipRect.w - oy);
        // GL measures the scissor from the bottom edge. In a target 600 high, a clip from y = 100
        // to 150 starts at 450 and is 50 high.
        glScissor(static_cast<GLint>(clip.x), static_cast<GLint>(h - clip.w), static_cast<GLsizei>(clip.z - clip.x),
                  static_cast<GLsizei>(clip.w - clip.y));
        const bool solidCommand = cmd.GetTexID() == m_SolidId;
        if (solidCommand != solid) {
            solid = solidCommand;
            (solid ? m_SolidProgram : m_Program).Use();
        }
        // The solid id is no GL texture, so it must not be bound.
        if (!solid) glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
        // The offset is in bytes: a piece beginning at index 120 starts at byte 240 with 16-bit
        // indices.
        glDrawElements(GL_TRIANGLES, piece.end - piece.begin, sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(piece.begin) * sizeof(ImDrawIdx)));
        // ImDrawCmd::VtxOffset is only non-zero with ImGuiBackendFlags_RendererHasVtxOffset, which we do not set.
    }
}

void DrawListRenderer::DrawPicture(const UiLayerCache::Picture& picture, glm::ivec2 origin) {
    glViewport(0, 0, m_Size.x, m_Size.y);
    // The last piece's scissor rectangle may still be set and would cut the picture. The test goes
    // back on at the end, because DrawPieces expects it.
    glDisable(GL_SCISSOR_TEST);
    const float w = static_cast<float>(m_Size.x), h = static_cast<float>(m_Size.y);
    const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    m_PictureProgram.Use();
    glUniformMatrix4fv(m_PictureProjectionUniform, 1, GL_FALSE, projection);
    // The picture holds premultiplied colours.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, picture.texture.name());
    // Whole-pixel corners and the picture's own size put each texel on exactly one screen pixel.
    const ImVec2 min(static_cast<float>(origin.x), static_cast<float>(origin.y));
    const ImVec2 max(min.x + static_cast<float>(picture.size.x), min.y + static_cast<float>(picture.size.y));
    // The picture's first row is its bottom one (GL's convention), drawn with y down on top.
    const ImDrawVert quad[4] = {{min, ImVec2(0, 1), IM_COL32_WHITE},
                                {ImVec2(max.x, min.y), ImVec2(1, 1), IM_COL32_WHITE},
                                {ImVec2(min.x, max.y), ImVec2(0, 0), IM_COL32_WHITE},
                                {max, ImVec2(1, 0), IM_COL32_WHITE}};
    glBindVertexArray(m_PictureArray.name());
    glBindBuffer(GL_ARRAY_BUFFER, m_PictureVertices.name());
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnable(GL_SCISSOR_TEST);
}

// Attribute pointers remember the buffer bound when they are set, so the layout survives later
// glBufferData calls on it. The array is left bound, which the constructor uses to attach the
// index buffer.
void DrawListRenderer::BindVertexLayout(const GlVertexArray& array, const GlBuffer& vertices) {
    glBindVertexArray(array.name());
    glBindBuffer(GL_ARRAY_BUFFER, vertices.name());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Normalised: a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
}

}  // namespace host
