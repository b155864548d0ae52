#pragma once

#include <string>
#include <string_view>

#include <epoxy/gl.h>

namespace host {

// A linked vertex + fragment program. The sources carry no #version line: the window's
// shading language header ("#version 330 core" or "#version 300 es" with precision) goes
// first, so one source serves desktop and phones. Throws std::runtime_error with the
// compiler's log when a stage does not compile or link.
class ShaderProgram {
public:
    ShaderProgram(std::string_view header, std::string_view vertexSource, std::string_view fragmentSource);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    GLuint name() const { return m_Program; }
    void Use() const { glUseProgram(m_Program); }
    GLint Uniform(const char* uniformName) const { return glGetUniformLocation(m_Program, uniformName); }

private:
    GLuint m_Program = 0;
};

}  // namespace host
