/*
 * Draws 2D shapes and text with OpenGL from a Dear ImGui draw list. The constructor needs a
 * current GL context; it makes a private ImGui context, packs the fonts into one texture and
 * records the vertex layout. Each frame, BeginFrame returns the list to draw into and EndFrame
 * turns it into GL calls, so they must be called in pairs and in that order. Both leave the
 * private context current, while the constructor puts an earlier one back. Commands marked with
 * m_SolidId go through an untextured program, the others sample their texture.
 */
#include "host/DrawListRenderer.h"

#include <system_error>

#include <imgui.h>

#include "engine/log/Log.h"

namespace host {

namespace {

// Has no version line of its own; the header given to the constructor is passed to both programs
// along with the sources.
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

constexpr const char* k_FragmentShader = R"(
in vec2 v_UV;
in vec4 v_Color;
uniform sampler2D u_Texture;
out vec4 o_Color;
void main() { o_Color = v_Color * texture(u_Texture, v_UV); }
)";

}  // namespace

DrawListRenderer::DrawListRenderer(const std::string& shaderHeader, const std::filesystem::path& fontFile)
    : m_Program(shaderHeader, k_VertexShader, k_FragmentShader),
      m_SolidProgram(shaderHeader, k_VertexShader, k_SolidFragmentShader) {
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    m_Context = ImGui::CreateContext();
    // CreateContext leaves an already current context in place, so the new one has to be selected
    // before its settings are touched.
    ImGui::SetCurrentContext(m_Context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the game
    io.LogFilename = nullptr;

    // Latin-1 covers the game's texts and player names typed on a Western keyboard.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2022, 0x2022, 0};  // 0x2022: the mask bullet
    // With an error code the check does not throw; a path that cannot be examined counts as
    // missing and leads to the built-in font.
    std::error_code error;
    if (std::filesystem::exists(fontFile, error)) {
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 1;
        for (size_t i = 0; i < k_FontSizes.size(); ++i)
            m_Fonts[i] = io.Fonts->AddFontFromFileTTF(fontFile.c_str(), k_FontSizes[i], &config, ranges);
        m_HasFont = m_Fonts[0] != nullptr;
    }
    if (!m_HasFont) {
        engine::Log::Warning("UI font not found at " + fontFile.string() + "; using the built-in bitmap font");
        // Every slot gets the same font, so FontFor returns a usable one for any size.
        m_Fonts.fill(io.Fonts->AddFontDefault());
    }
    // Must be set before the next call builds the atlas. The padding keeps linear filtering from
    // picking up the neighbouring glyph.
    io.Fonts->TexGlyphPadding = 2;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    glBindTexture(GL_TEXTURE_2D, m_FontTexture.name());
    // The texture has no mipmaps, and the default minifying filter would need them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    m_FontId = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(m_FontTexture.name()));
    io.Fonts->SetTexID(m_FontId);
    // The pixels belong to the atlas and are freed here, so the upload has to come first.
    io.Fonts->ClearTexData();
    // Any id that is not a GL texture name of ours marks solid shapes; the font's name + 1 is free.
    m_SolidId = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(m_FontTexture.name()) + 0x10000);
    // Thin lines from the atlas would need the texture; draw them as geometry instead.
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    u_SolidProjection = m_SolidProgram.Uniform("u_Projection");

    u_Projection = m_Program.Uniform("u_Projection");
    u_Texture = m_Program.Uniform("u_Texture");
    // The vertex array records the attribute pointers and the index buffer, so both are set while
    // it is bound.
    glBindVertexArray(m_VertexArray.name());
    glBindBuffer(GL_ARRAY_BUFFER, m_Vertices.name());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices.name());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Normalised, so a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
    if (previous) ImGui::SetCurrentContext(previous);
}

DrawListRenderer::~DrawListRenderer() { ImGui::DestroyContext(m_Context); }

// Picks the first size that is at least 90% of the request, which relies on k_FontSizes being in
// ascending order. For 20 pixels the limit is 18, so an 18-pixel font would do and be enlarged by
// about 11%. Requests beyond the largest size get the last font.
ImFont* DrawListRenderer::FontFor(float pixelSize) const {
    for (size_t i = 0; i < k_FontSizes.size(); ++i)
        if (k_FontSizes[i] >= pixelSize * 0.9f) return m_Fonts[i];
    return m_Fonts.back();
}

ImDrawList& DrawListRenderer::BeginFrame(glm::ivec2 size, float deltaSeconds) {
    ImGui::SetCurrentContext(m_Context);
    // A minimised window can report zero, and EndFrame divides by both sides.
    m_Size = glm::max(size, glm::ivec2(1));
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(m_Size.x), static_cast<float>(m_Size.y));
    // ImGui requires a positive time step, so zero or less becomes one sixtieth of a second.
    io.DeltaTime = deltaSeconds > 0.0f ? deltaSeconds : 1.0f / 60.0f;
    ImGui::NewFrame();
    return *ImGui::GetBackgroundDrawList();
}

void DrawListRenderer::EndFrame() {
    ImGui::SetCurrentContext(m_Context);
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data || data->CmdListsCount == 0) return;

    glViewport(0, 0, m_Size.x, m_Size.y);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha is blended separately so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);

    // At 800 by 600, the matrix takes x = 0 and 800 to -1 and 1, and y = 0 and 600 to 1 and -1.
    const float w = static_cast<float>(m_Size.x), h = static_cast<float>(m_Size.y);
    // Top-left origin, y down, like the UI's coordinates.
    const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    // Uniforms belong to a program, so both need the projection. The textured one is set last and
    // stays in use, which is what solid = false below assumes.
    m_SolidProgram.Use();
    glUniformMatrix4fv(u_SolidProjection, 1, GL_FALSE, projection);
    m_Program.Use();
    glUniformMatrix4fv(u_Projection, 1, GL_FALSE, projection);
    glUniform1i(u_Texture, 0);
    bool solid = false;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_VertexArray.name());
    glBindBuffer(GL_ARRAY_BUFFER, m_Vertices.name());

    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size * sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset marker is a special value and not a real function, so it must not be
                // called.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            const ImVec4 clip = cmd.ClipRect;
            // An empty clip rectangle shows nothing, and a negative scissor size is a GL error.
            if (clip.z <= clip.x || clip.w <= clip.y) continue;
            // The scissor counts from the bottom. With a height of 600, a clip from y = 100 to 150
            // starts at 600 - 150 = 450 and is 50 high.
            glScissor(static_cast<GLint>(clip.x), static_cast<GLint>(h - clip.w), static_cast<GLsizei>(clip.z - clip.x),
                      static_cast<GLsizei>(clip.w - clip.y));
            const bool solidCommand = cmd.GetTexID() == m_SolidId;
            if (solidCommand != solid) {
                solid = solidCommand;
                (solid ? m_SolidProgram : m_Program).Use();
            }
            // The solid id is only a marker and names no texture, so it is not bound.
            if (!solid) glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
            // ImDrawCmd::VtxOffset is only non-zero with ImGuiBackendFlags_RendererHasVtxOffset, which we do not set.
        }
    }
    // Depth testing and culling stay off after this, so code that draws next and needs them must
    // enable them itself.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace host
