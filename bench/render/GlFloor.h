#pragma once

#include <string>

#include <glm/glm.hpp>

#include "host/render/GlObjects.h"
#include "host/render/ShaderProgram.h"

namespace bench {

// The least a frame of this GL can cost: clear colour and depth, then cover the frame with
// one textured triangle (a texel fetched for every pixel, as a full-screen picture would).
// What a game frame costs beyond this is the game's own drawing.
class GlFloor {
public:
    GlFloor(const std::string& shaderHeader, glm::ivec2 size);

    // Draws one floor frame into the window's back buffer, whatever state the game left.
    void Draw(glm::ivec2 size) const;

private:
    host::ShaderProgram m_Program;
    host::GlVertexArray m_VertexArray;  // empty: the triangle's corners come from gl_VertexID
    host::GlTexture m_Texture;
    GLint m_TextureUniform = -1;
};

}  // namespace bench
