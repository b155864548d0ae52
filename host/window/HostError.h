#pragma once

#include <stdexcept>
#include <string>

namespace host {

// Why the window could not open. The app tells the player what to do about each.
class HostError : public std::runtime_error {
public:
    enum class Code {
        NoDisplay,   // no X11 or Wayland display to open a window on
        NoGraphics,  // a window, but no OpenGL (3.3 core / ES 3.0) context
    };
    HostError(Code code, const std::string& message) : std::runtime_error(message), m_Code(code) {}
    Code code() const { return m_Code; }

private:
    Code m_Code;
};

}  // namespace host
