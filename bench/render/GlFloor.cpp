/*
 * Draws a fixed reference frame whose cost a game frame can be compared with. The constructor
 * compiles the program and uploads a gradient texture once; each Draw then sets the GL state it
 * depends on, clears the window and covers it with a single triangle. Both need a current GL
 * context, and presenting the frame is left to the caller.
 */
#include "bench/render/GlFloor.h"

#include <cstdint>
#include <vector>

#include "host/render/RenderTarget.h"

namespace bench {

namespace {

// One triangle twice the frame's size: its right angle sits in the bottom left corner and
// its hypotenuse passes outside the top right one, so it covers every pixel exactly once.
constexpr const char* k_VertexSource = R"(
out vec2 v_Uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
    v_Uv = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

constexpr const char* k_FragmentSource = R"(
in vec2 v_Uv;
uniform sampler2D u_Texture;
out vec4 fragColor;
void main() { fragColor = texture(u_Texture, v_Uv); }
)";

// A gradient of the frame's size, so neighbouring pixels fetch neighbouring texels.
std::vector<uint8_t> Gradient(glm::ivec2 size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * size.y * 4);
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * size.x + x) * 4];
            pixel[0] = static_cast<uint8_t>(x * 255 / size.x);
            pixel[1] = static_cast<uint8_t>(y * 255 / size.y);
            // Changes from texel to texel, unlike the two slow ramps: x = 5, y = 3 gives 6.
            pixel[2] = static_cast<uint8_t>((x ^ y) & 0xff);
            pixel[3] = 255;
        }
    }
    return pixels;
}

}  // namespace

GlFloor::GlFloor(const std::string& shaderHeader, glm::ivec2 size)
    : m_Program(shaderHeader, k_VertexSource, k_FragmentSource) {
    m_TextureUniform = m_Program.Uniform("u_Texture");
    const std::vector<uint8_t> pixels = Gradient(size);
    glBindTexture(GL_TEXTURE_2D, m_Texture.name());
    // Rows are size.x * 4 bytes, already a multiple of 4, so no padding is expected whatever the
    // width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The default minifying filter wants mipmaps; with only level 0 uploaded the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GlFloor::Draw(glm::ivec2 size) const {
    host::RenderTarget::BindWindow();
    glViewport(0, 0, size.x, size.y);
    // The scissor and the write masks limit glClear as well as drawing, so they are reset before
    // the clear.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0.72f, 0.82f, 0.93f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    m_Program.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_Texture.name());
    glUniform1i(m_TextureUniform, 0);
    glBindVertexArray(m_VertexArray.name());
    // Vertices 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3); the visible part spans
    // texture coordinates 0 to 1.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

}  // namespace bench
