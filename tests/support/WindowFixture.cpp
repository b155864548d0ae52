/*
 * Runs a test against a real host with a hidden, offscreen window. SetUp creates the host that the
 * other methods use; Frames advances it, Read and Keep take its picture, and the Push methods
 * queue SDL events for later frames to handle. Positions are given in drawable pixels with y
 * upwards and converted by ToWindow.
 */
#include "WindowFixture.h"

#include <cstdlib>
#include <filesystem>

#include <SDL.h>

#include "GraphicsDriver.h"
#include "engine/core/Time.h"
#include "host/window/HostError.h"

namespace tarnwick_test {

void WindowFixture::SetUp() {
    engine::Time::Reset();
    host::HostOptions options;
    options.window.width = m_WindowSize.x;
    options.window.height = m_WindowSize.y;
    options.window.offscreen = true;
    options.window.hidden = true;
    options.window.vsync = false;
    options.drawOffscreen = true;
    try {
        host = std::make_unique<host::Host>(options);
    } catch (const host::HostError& error) {
        // The skip returns from SetUp with `host` still null; the test body then does not run.
        GTEST_SKIP() << "no OpenGL on this machine, window tests skipped: " << error.what();
    }
    KeepGraphicsDriverLoaded();
}

// The fixed step of a sixtieth of a second makes game time depend on the frame count, not on the
// machine's speed.
void WindowFixture::Frames(int count) { host->RunFrames(engine, count, 1.0f / 60.0f); }

WindowFixture::Picture WindowFixture::Read() const { return {host->frameSize(), host->ReadFrame()}; }

glm::ivec3 WindowFixture::Picture::At(int x, int y) const {
    // Rows follow one another with four bytes a pixel: in a picture 4 wide, (1, 2) starts at byte
    // (2 * 4 + 1) * 4 = 36. The fourth byte is left out, and x and y must lie inside the picture.
    const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

glm::ivec2 WindowFixture::ToWindow(glm::vec2 screen) const {
    const glm::vec2 window = host->window().size(), pixels = host->window().drawableSize();
    // With 1600 x 1200 pixels in an 800 x 600 window, (400, 900) becomes (200, 150): x is halved,
    // and y is first flipped to 300.
    return {static_cast<int>(screen.x * window.x / pixels.x), static_cast<int>((pixels.y - screen.y) * window.y / pixels.y)};
}

void WindowFixture::PushMouseButton(glm::vec2 screen, bool down) const {
    const glm::ivec2 at = ToWindow(screen);
    // The motion goes first, so the pointer is already in place when the button event arrives.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(host->window().sdl());
    motion.motion.x = at.x;
    motion.motion.y = at.y;
    SDL_PushEvent(&motion);
    SDL_Event button{};
    button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    button.button.windowID = motion.motion.windowID;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    button.button.clicks = 1;
    button.button.x = at.x;
    button.button.y = at.y;
    SDL_PushEvent(&button);
}

void WindowFixture::Keep(const std::string& name) const {
    if (const char* folder = std::getenv("TARNWICK_SCREENSHOTS")) host->SaveScreenshot(std::filesystem::path(folder) / name);
}

void WindowFixture::PushTextInput(const std::string& utf8) const {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(host->window().sdl());
    // The event holds a fixed array, so longer text is cut to fit, at a whole byte and not
    // necessarily a whole character.
    SDL_strlcpy(event.text.text, utf8.c_str(), sizeof event.text.text);
    SDL_PushEvent(&event);
}

::testing::AssertionResult ColorNear(glm::ivec3 actual, glm::ivec3 expected, int tolerance) {
    const glm::ivec3 d = glm::abs(actual - expected);
    // Each channel is checked by itself and the limit is included: with tolerance 2, 100 matches
    // 102 but not 103.
    if (d.x <= tolerance && d.y <= tolerance && d.z <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ") within "
                                         << tolerance;
}

}  // namespace tarnwick_test
