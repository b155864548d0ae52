/*
 * Owns a framebuffer with colour and depth renderbuffers, and moves finished pictures to the
 * window, to memory or to a PNG. The constructor and Resize both go through Allocate, which leaves
 * the window's framebuffer bound, so Bind must come after them and before drawing. ReadPixels is
 * static and takes whichever framebuffer is bound for reading, and its output has the layout
 * WritePng expects.
 */
#include "host/render/RenderTarget.h"

#include <algorithm>
#include <stdexcept>

#include <stb_image_write.h>

#include "engine/log/Log.h"

namespace host {

RenderTarget::RenderTarget(glm::ivec2 size) : m_Size(glm::max(size, glm::ivec2(1))) { Allocate(); }

void RenderTarget::Resize(glm::ivec2 size) {
    // Clamped before the comparison, so a minimised window's 0 x 0 becomes 1 x 1 and repeated
    // calls do not reallocate.
    size = glm::max(size, glm::ivec2(1));
    if (size == m_Size) return;
    m_Size = size;
    Allocate();
}

void RenderTarget::Allocate() {
    glBindRenderbuffer(GL_RENDERBUFFER, m_Color.name());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_Size.x, m_Size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Depth.name());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, m_Size.x, m_Size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer.name());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color.name());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth.name());
    // The status is read while the framebuffer is still bound, and the binding is reset before a
    // possible throw.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) throw std::runtime_error("off-screen framebuffer is incomplete");
}

void RenderTarget::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer.name()); }

void RenderTarget::BindWindow() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void RenderTarget::BlitToWindow(glm::ivec2 windowSize) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer.name());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Only colour is copied, as OpenGL rejects linear filtering when depth is included. Differing
    // proportions stretch the picture.
    glBlitFramebuffer(0, 0, m_Size.x, m_Size.y, 0, 0, windowSize.x, windowSize.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> RenderTarget::ReadPixels(glm::ivec2 size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows start at the bottom; pictures start at the top.
    const size_t stride = static_cast<size_t>(size.x) * 4;
    // Swaps rows from the outside in: with 5 rows, 0 and 4, then 1 and 3, while row 2 stays put.
    for (int y = 0; y < size.y / 2; ++y)
        std::swap_ranges(pixels.begin() + y * stride, pixels.begin() + (y + 1) * stride,
                         pixels.begin() + (size.y - 1 - y) * stride);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the window has no use for alpha
    return pixels;
}

bool RenderTarget::WritePng(const std::filesystem::path& path, glm::ivec2 size, const std::vector<uint8_t>& pixels) {
    // The size check comes first, so the PNG writer never reads past a short buffer.
    if (pixels.size() < static_cast<size_t>(size.x) * size.y * 4 ||
        !stbi_write_png(path.c_str(), size.x, size.y, 4, pixels.data(), size.x * 4)) {
        engine::Log::Error("Screenshot: cannot write " + path.string());
        return false;
    }
    return true;
}

}  // namespace host
