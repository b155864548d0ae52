/*
 * Compiles a vertex and a fragment shader behind one shared header and links them into a GL
 * program. The constructor compiles both stages, then links; a failure at any step fetches the
 * driver's log, deletes the GL objects made so far and throws, so a constructed object holds a
 * linked program. A GL context must be current for the constructor and the destructor.
 */
#include "host/render/ShaderProgram.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace host {

namespace {

// Nothing when a shader compiled or a program linked; otherwise the compiler's or linker's log.
std::optional<std::string> FailureLog(GLuint object, bool isProgram) {
    GLint ok = GL_FALSE;
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_LINK_STATUS, &ok);
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    if (ok) return std::nullopt;
    // GL's length counts the closing zero. With no log it is 0, and the single zeroed byte then
    // yields an empty string.
    std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    return std::string(log.data());
}

GLuint Compile(GLenum stage, std::string_view header, std::string_view source) {
    const GLuint shader = glCreateShader(stage);
    const char* parts[] = {header.data(), source.data()};
    // Explicit lengths, because a string_view need not end in a zero.
    const GLint lengths[] = {static_cast<GLint>(header.size()), static_cast<GLint>(source.size())};
    glShaderSource(shader, 2, parts, lengths);
    glCompileShader(shader);
    if (const auto log = FailureLog(shader, false)) {
        glDeleteShader(shader);
        throw std::runtime_error(std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                 " shader does not compile: " + *log);
    }
    return shader;
}

}  // namespace

ShaderProgram::ShaderProgram(std::string_view header, std::string_view vertexSource, std::string_view fragmentSource) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, header, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = Compile(GL_FRAGMENT_SHADER, header, fragmentSource);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the finished vertex shader
        // must be released here.
        glDeleteShader(vertex);
        throw;
    }
    m_Program = glCreateProgram();
    glAttachShader(m_Program, vertex);
    glAttachShader(m_Program, fragment);
    glLinkProgram(m_Program);
    // GL only marks an attached shader for deletion; it goes when the program does.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (const auto log = FailureLog(m_Program, true)) {
        glDeleteProgram(m_Program);
        m_Program = 0;
        throw std::runtime_error("shader program does not link: " + *log);
    }
}

ShaderProgram::~ShaderProgram() {
    if (m_Program) glDeleteProgram(m_Program);
}

}  // namespace host
