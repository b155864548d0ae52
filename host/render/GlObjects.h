/*
 * Ties OpenGL object names to C++ lifetimes through one template, which the aliases at the end
 * fill in with a create and delete function per kind of object. A name is generated on
 * construction, handed on by moves and deleted by the last holder.
 */
#pragma once

#include <utility>

#include <epoxy/gl.h>

namespace host {

// Owns one OpenGL object name and deletes it with `Delete` when it goes. Move-only.
// The context must be current whenever one of these is made or destroyed.
template <void (*Create)(GLuint*), void (*Delete)(GLuint)>
class GlObject {
public:
    GlObject() { Create(&m_Name); }
    ~GlObject() { Reset(); }
    // The source is left with name 0, so its destructor deletes nothing.
    GlObject(GlObject&& other) noexcept : m_Name(std::exchange(other.m_Name, 0)) {}
    GlObject& operator=(GlObject&& other) noexcept {
        // Without this test, moving an object onto itself would delete the name it should keep.
        if (this != &other) {
            Reset();
            m_Name = std::exchange(other.m_Name, 0);
        }
        return *this;
    }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;

    GLuint name() const { return m_Name; }

private:
    void Reset() {
        // Name 0 means no object here; it is what a moved-from holder contains.
        if (m_Name) Delete(m_Name);
        m_Name = 0;
    }
    GLuint m_Name = 0;
};

namespace gl_detail {
// These wrappers fix the count at 1 and give the template real functions: epoxy's GL entry points
// are function pointers behind macros, which cannot be template arguments.
inline void CreateBuffer(GLuint* name) { glGenBuffers(1, name); }
inline void DeleteBuffer(GLuint name) { glDeleteBuffers(1, &name); }
inline void CreateVertexArray(GLuint* name) { glGenVertexArrays(1, name); }
inline void DeleteVertexArray(GLuint name) { glDeleteVertexArrays(1, &name); }
inline void CreateTexture(GLuint* name) { glGenTextures(1, name); }
inline void DeleteTexture(GLuint name) { glDeleteTextures(1, &name); }
inline void CreateFramebuffer(GLuint* name) { glGenFramebuffers(1, name); }
inline void DeleteFramebuffer(GLuint name) { glDeleteFramebuffers(1, &name); }
inline void CreateRenderbuffer(GLuint* name) { glGenRenderbuffers(1, name); }
inline void DeleteRenderbuffer(GLuint name) { glDeleteRenderbuffers(1, &name); }
}  // namespace gl_detail

using GlBuffer = GlObject<gl_detail::CreateBuffer, gl_detail::DeleteBuffer>;
using GlVertexArray = GlObject<gl_detail::CreateVertexArray, gl_detail::DeleteVertexArray>;
using GlTexture = GlObject<gl_detail::CreateTexture, gl_detail::DeleteTexture>;
using GlFramebuffer = GlObject<gl_detail::CreateFramebuffer, gl_detail::DeleteFramebuffer>;
using GlRenderbuffer = GlObject<gl_detail::CreateRenderbuffer, gl_detail::DeleteRenderbuffer>;

}  // namespace host
