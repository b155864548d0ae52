/*
 * Feeds raw key, touch, mouse and text events into InputSystem and checks what the static Input
 * and Screen calls report after each frame. Pushed events wait in the system until Engine::Step
 * runs a frame, so a test pushes, steps and then reads. Edges and typed text last for a single
 * frame, while held keys and touches persist until a release arrives. The last test covers reading
 * input when no world or no input system exists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

struct InputFixture : ::testing::Test {
    World world;
    Engine engine{world};
    // System creates the input system if the world has none yet, unlike FindSystem in the last
    // test. The world is declared first because both the engine and this reference depend on it.
    InputSystem& input = world.System<InputSystem>();
    void SetUp() override { Time::Reset(); }
    void Frame() { engine.Step(); }
};

// Bundles the three answers for one key, so that a single comparison checks the held state and
// both edges together.
struct KeyView {
    bool held, down, up;
    bool operator==(const KeyView&) const = default;
};

KeyView Space() {
    return {Input::GetKey(KeyCode::Space), Input::GetKeyDown(KeyCode::Space), Input::GetKeyUp(KeyCode::Space)};
}

}  // namespace

using Keys = InputFixture;

// The alias Keys gives these tests their own suite name while they share the fixture with the
// touch and text tests.
TEST_F(Keys, EdgesLastOneFrameAndHeldKeysRepeatNoDownEdge) {
    input.PushKey(KeyCode::Space, true);
    Frame();
    EXPECT_EQ(Space(), (KeyView{true, true, false}));
    input.PushKey(KeyCode::Space, true);  // the host's key repeat
    Frame();
    EXPECT_EQ(Space(), (KeyView{true, false, false}));
    input.PushKey(KeyCode::Space, false);
    Frame();
    EXPECT_EQ(Space(), (KeyView{false, false, true}));
    Frame();
    EXPECT_EQ(Space(), (KeyView{false, false, false}));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::LeftArrow)) << "other keys are untouched";
}

TEST_F(Keys, PressAndReleaseWithinOneFrameStillShowsTheDownEdge) {
    input.PushKey(KeyCode::Space, true);
    input.PushKey(KeyCode::Space, false);
    Frame();
    // The key is already up again, so it is not held, but both edges show. A quick press between
    // two frames is therefore not lost.
    EXPECT_EQ(Space(), (KeyView{false, true, true}));
    Frame();
    EXPECT_EQ(Space(), (KeyView{false, false, false}));
}

TEST_F(Keys, EventsPushedDuringAFrameWaitForTheNext) {
    Frame();
    input.PushKey(KeyCode::Return, true);
    // The push came after the frame had taken its events, so readers see the same input for the
    // whole frame.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
}

using Touches = InputFixture;

TEST_F(Touches, PhasesFollowTheFingerAcrossFrames) {
    input.PushTouch(3, {100, 200}, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 200));

    Frame();
    // No event came for this finger, so the touch stays listed and its phase turns to Stationary.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0, 0));

    input.PushTouch(3, {110, 205}, TouchPhase::Moved);
    input.PushTouch(3, {130, 215}, TouchPhase::Moved);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(130, 215));
    // Both moves merge into one: from (100, 200) to (130, 215) is (30, 15), not the (20, 10) of
    // the last event alone.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(30, 15)) << "the whole frame's movement";

    input.PushTouch(3, {130, 215}, TouchPhase::Ended);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // The ended touch stays readable for one frame and is dropped on the next.
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Touches, ATapWithinOneFrameShowsBeganThenEndedNextFrame) {
    input.PushTouch(1, {50, 60}, TouchPhase::Began);
    // A touch shows one phase per frame, so this end waits for the frame after Began. Otherwise a
    // reader that looks for Began would miss the tap.
    input.PushTouch(1, {52, 61}, TouchPhase::Ended);
    input.PushTouch(2, {300, 300}, TouchPhase::Began);  // another finger is not held back
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(52, 61));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    // Finger 2 was at index 1 and has moved to 0. An index is good only within a frame, so follow
    // a finger by its fingerId.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
}

TEST_F(Touches, MalformedFingerEventsAreIgnoredWithoutHarm) {
    CapturedLog log;
    input.PushTouch(7, {1, 1}, TouchPhase::Moved);  // never went down
    input.PushTouch(8, {1, 1}, TouchPhase::Ended);
    // Three fingers more than the limit go down. The two stray events above must not use up a
    // place.
    for (int finger = 0; finger < InputSystem::k_MaxTouches + 3; ++finger)
        input.PushTouch(100 + finger, {10.0f * finger, 10}, TouchPhase::Began);
    Frame();
    EXPECT_EQ(Input::touchCount(), InputSystem::k_MaxTouches);
    // Valid indices end at k_MaxTouches - 1, so this one is just past the end. It logs an error
    // and returns a canceled touch.
    EXPECT_EQ(Input::GetTouch(InputSystem::k_MaxTouches).phase, TouchPhase::Canceled) << "out of range reads as gone";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GetTouch"));

    // Finger 100 was the first one accepted, so it is at index 0.
    input.PushTouch(100, {0, 0}, TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    Frame();
    // The freed place stays empty: fingers turned away earlier are not brought back.
    EXPECT_EQ(Input::touchCount(), InputSystem::k_MaxTouches - 1);
}

TEST_F(Touches, TheMouseIsOneTouchWhileItsButtonIsHeld) {
    input.PushMouse({10, 10}, false);  // hovering: no touch
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 10));

    input.PushMouse({20, 30}, true);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, InputSystem::k_MouseFingerId);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    // Only button 0 was pressed, so the press must not show up on another button.
    EXPECT_FALSE(Input::GetMouseButton(1));

    input.PushMouse({60, 30}, true);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The mouse went from x 20 to 60, which gives the touch the same kind of movement as a finger.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(40, 0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));

    input.PushMouse({60, 30}, false);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));

    // A click shorter than a frame: both button edges now, the touch lifts a frame later.
    input.PushMouse({5, 5}, true);
    input.PushMouse({5, 5}, false);
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The touch from the earlier press has ended and gone, so the one counted here belongs to the
    // new click.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

using TextAndScreen = InputFixture;

TEST_F(TextAndScreen, TypedTextLastsOneFrameAndScreenFactsComeFromTheHost) {
    input.PushText("ab");
    // These two bytes are one character in UTF-8, an accented e. Text pushed in several pieces is
    // joined in order.
    input.PushText("\xC3\xA9");
    Frame();
    EXPECT_EQ(Input::inputString(), "ab\xC3\xA9");
    Frame();
    EXPECT_EQ(Input::inputString(), "");

    CapturedLog log;
    input.SetScreenSize(1080, 1920);
    // One bad side rejects the whole call: the height stays 1920 and does not become 500.
    input.SetScreenSize(0, 500);
    input.SetDpi(-1.0f);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    EXPECT_GT(Screen::dpi(), 0.0f);
    // One error for the bad size and one for the bad density; the valid size logs none.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

// Uses plain TEST without the fixture, since the fixture would create a world and its input
// system.
TEST(InputWithoutWorld, ReadsAsNothingPressed) {
    auto expectNothing = [] {
        EXPECT_FALSE(Input::GetKey(KeyCode::Space));
        EXPECT_EQ(Input::touchCount(), 0);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
        // 540 is the width reported when no input system can supply one.
        EXPECT_EQ(Screen::width(), 540);
    };
    ASSERT_FALSE(World::HasCurrent());
    expectNothing();
    // A world whose input was never made reads the same, and reading does not make it.
    World world;
    expectNothing();
    EXPECT_EQ(world.FindSystem<InputSystem>(), nullptr);
}
