/*
 * Builds GLSL programs against the fixture's window and checks both ways the constructor can end:
 * a linked program with a nonzero name, or a std::runtime_error that says which step failed. Both
 * tests return early when the fixture has no host, so nothing is checked then.
 */
#include "tests/support/WindowFixture.h"

#include <stdexcept>
#include <string>

#include "host/render/ShaderProgram.h"

using namespace tarnwick_test;

namespace {

constexpr const char* k_Vertex = "out vec4 v_Color;\nvoid main() { v_Color = vec4(1.0); gl_Position = vec4(0.0); }\n";
constexpr const char* k_Fragment = "in vec4 v_Color;\nout vec4 o_Color;\nvoid main() { o_Color = v_Color; }\n";

using ShaderProgramTest = WindowFixture;

TEST_F(ShaderProgramTest, AProgramOfSoundStagesLinks) {
    if (!host) return;
    const host::ShaderProgram program(host->window().shaderHeader(), k_Vertex, k_Fragment);
    EXPECT_NE(program.name(), 0u);
    EXPECT_EQ(program.Uniform("u_Missing"), -1);
}

// Each failure names the stage that failed and carries the driver's log after the colon.
TEST_F(ShaderProgramTest, AStageThatDoesNotCompileOrLinkThrowsWithTheDriversLog) {
    if (!host) return;
    // One fault per step: a missing semicolon, an undeclared name, and a fragment source without
    // main, which compiles on its own and fails only at linking.
    const struct {
        const char* vertex;
        const char* fragment;
        std::string message;
    } cases[] = {
        {"void main() { gl_Position = vec4(0.0) }\n", k_Fragment, "vertex shader does not compile: "},
        {k_Vertex, "out vec4 o_Color;\nvoid main() { o_Color = undeclared; }\n", "fragment shader does not compile: "},
        {k_Vertex, "out vec4 o_Color;\n", "shader program does not link: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            const host::ShaderProgram program(host->window().shaderHeader(), c.vertex, c.fragment);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            const std::string what = error.what();
            // Searching backwards from position 0 can match only at the start, so this is a
            // starts-with test.
            EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
            EXPECT_GT(what.size(), c.message.size()) << "the driver's log is missing";
        }
    }
}

}  // namespace
