#pragma once

#include <stdexcept>
#include <string>

namespace host {

// Why the window could not open. The app tells the player what to do about each.
class HostError : public std::runtime_error {
public:
    enum class Kind {
        NoDisplay,   // no X11 or Wayland display to open a window on
        NoGraphics,  // a window, but no OpenGL (3.3 core / ES 3.0) context
    };
    HostError(Kind kind, const std::string& message) : std::runtime_error(message), m_Kind(kind) {}
    Kind kind() const { return m_Kind; }

private:
    Kind m_Kind;
};

}  // namespace host
