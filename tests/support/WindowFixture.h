#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "host/window/Host.h"

namespace tarnwick_test {

// A world drawn by a real host into an off-screen framebuffer under SDL's offscreen video
// driver (EGL on Mesa; no display server). Skips the test, saying why, only when this
// machine has no OpenGL at all.
struct WindowFixture : ::testing::Test {
    // A suite that needs a window of another size passes it from its own constructor.
    explicit WindowFixture(glm::ivec2 windowSize = {k_Width, k_Height}) : m_WindowSize(windowSize) {}

    engine::World world;
    engine::Engine engine{world};
    std::unique_ptr<host::Host> host;

    void SetUp() override;
    // Runs frames of 1/60 s: SDL events are read, the engine steps, the frame is drawn.
    void Frames(int count = 1);

    struct Picture {
        glm::ivec2 size{0};
        std::vector<uint8_t> rgba;  // top row first
        glm::ivec3 At(int x, int y) const;
        bool operator==(const Picture& other) const { return size == other.size && rgba == other.rgba; }
    };
    Picture Read() const;

    // Window coordinates of a point given in engine screen pixels (origin bottom-left).
    glm::ivec2 ToWindow(glm::vec2 screen) const;
    // Real SDL events, as the player's mouse would make them.
    void PushMouseButton(glm::vec2 screen, bool down) const;
    void PushTextInput(const std::string& utf8) const;
    // Saves the current frame as `name` in the folder TARNWICK_SCREENSHOTS names, if it does.
    void Keep(const std::string& name) const;

    static constexpr int k_Width = 320;
    static constexpr int k_Height = 480;

private:
    glm::ivec2 m_WindowSize;
};

// Colour channels within `tolerance` of each other (0..255).
::testing::AssertionResult ColorNear(glm::ivec3 actual, glm::ivec3 expected, int tolerance);

}  // namespace tarnwick_test
