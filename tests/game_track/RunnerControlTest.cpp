/*
 * Drives the runner control from a run that is already moving and reads back its lane, its jump
 * and slide state, its collider box and its shadow. Input goes in by direct calls, by hand-built
 * ControlInput values, or as key and touch events queued in the engine's input system. The queued
 * events take effect when a frame is stepped, while the direct calls are checked at once. Many
 * tests chain actions on the same runner, so each expectation depends on the lane or state that
 * the steps before it left behind.
 */
#include "TrackFixture.h"

#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Characters/CharacterPose.h"
#include "game/Tracks/TrackManager.h"

using namespace game;

namespace {

struct RunnerControlTest : RunFixture {
    // Track seed 5, with the countdown already over when the test body starts. The runner stands
    // in the middle lane, 1, and passes through obstacles, so no hit interrupts the frames being
    // stepped.
    RunnerControlTest() : RunFixture(5, true) {}

    // Builds one frame of a one-finger touch. With both flags left false it is a finger held or
    // dragged, which counts as a swipe only if an earlier frame had began set. The width of 500
    // makes a hundredth of the screen exactly 5 pixels.
    ControlInput Touch(glm::vec2 at, bool began = false, bool ended = false) {
        ControlInput input;
        input.touchCount = 1;
        input.touchPosition = at;
        input.touchBegan = began;
        input.touchEnded = ended;
        input.screenWidth = 500.0f;
        return input;
    }
};

}  // namespace

TEST_F(RunnerControlTest, LanesStopAtTheEdgesAndOnlyWhileRunning) {
    struct Step {
        int direction;
        int lane;
    };
    // Starting from lane 1, the second -1 and the second 1 push against an edge and must change
    // nothing. Lane 0 gives a target x of -laneOffset, lane 1 gives 0 and lane 2 gives
    // +laneOffset.
    const Step steps[] = {{-1, 0}, {-1, 0}, {1, 1}, {1, 2}, {1, 2}, {-1, 1}};
    for (const Step& step : steps) {
        runner().ChangeLane(step.direction);
        EXPECT_EQ(runner().currentLane(), step.lane);
        EXPECT_EQ(runner().targetPosition(), glm::vec3(track().laneOffset * (step.lane - 1), 0, 0));
    }
    runner().StopMoving();  // a hit
    runner().ChangeLane(1);
    EXPECT_EQ(runner().currentLane(), 1);
    EXPECT_FALSE(track().isMoving());
}

TEST_F(RunnerControlTest, TheColliderMovesTowardItsLaneAtTheLaneChangeSpeed) {
    runner().ChangeLane(1);
    engine::Transform& body = run.characterCollider->transform();
    Frames(1);
    // One frame of 1/60 s moves the body by a sixtieth of the speed per second, so the change is a
    // steady slide and not a jump to the target.
    EXPECT_NEAR(body.localPosition().x, runner().laneChangeSpeed / 60.0f, 1e-4f);
    Frames(30);
    // After 31 frames in all, about half a second, the body must rest on the lane itself: the last
    // step stops at the target instead of passing it.
    EXPECT_FLOAT_EQ(body.localPosition().x, track().laneOffset);
}

TEST_F(RunnerControlTest, ArrowKeysMakeOneActionAFrameInTheirOrder) {
    ControlInput keys;
    // All three keys go down in the same frame. Left is looked at first and uses up the frame, so
    // the lane goes from 1 to 0 and neither the jump nor the slide starts.
    keys.leftDown = keys.upDown = keys.downDown = true;
    runner().HandleInput(keys);
    EXPECT_EQ(runner().currentLane(), 0);
    EXPECT_FALSE(runner().isJumping());
    EXPECT_FALSE(runner().isSliding());

    // Through the engine's input, the way the window feeds it.
    auto& input = world.System<engine::InputSystem>();
    input.PushKey(engine::KeyCode::UpArrow, true);
    Frames(1);
    // The release is only queued here and is taken up by the next stepped frame, together with the
    // down arrow pressed below.
    input.PushKey(engine::KeyCode::UpArrow, false);
    EXPECT_TRUE(runner().isJumping());
    input.PushKey(engine::KeyCode::DownArrow, true);
    Frames(1);
    input.PushKey(engine::KeyCode::DownArrow, false);
    EXPECT_TRUE(runner().isSliding());
    EXPECT_FALSE(runner().isJumping()) << "a slide ends the jump";
}

TEST_F(RunnerControlTest, ASwipeMovesOnceItIsLongerThanAHundredthOfTheScreenWidth) {
    const glm::vec2 start{250, 400};
    runner().HandleInput(Touch(start, true));
    runner().HandleInput(Touch(start + glm::vec2(5, 0)));  // exactly 0.01 of 500 pixels
    EXPECT_EQ(runner().currentLane(), 1);
    runner().HandleInput(Touch(start + glm::vec2(6, 0)));  // further, before lifting
    EXPECT_EQ(runner().currentLane(), 2);
    runner().HandleInput(Touch(start + glm::vec2(60, 0)));
    EXPECT_EQ(runner().currentLane(), 2) << "one touch, one move";
    // Lifting the finger closes this swipe. The cases below each begin a new one, and the first of
    // them starts from lane 2.
    runner().HandleInput(Touch(start + glm::vec2(60, 0), false, true));

    struct Case {
        glm::vec2 move;
        int lane;
        bool jumping, sliding;
    };
    // The cases share one runner, so their order matters. The tie moves left from lane 2 to 1, the
    // jump is still in the air when the third case begins, and the slide has to end it for jumping
    // to read false.
    const Case cases[] = {
        {{-20, 20}, 1, false, false},   // a tie is a lane change
        {{3, 30}, 1, true, false},      // up: a jump
        {{-3, -30}, 1, false, true},    // down: a slide
    };
    for (const Case& c : cases) {
        runner().HandleInput(Touch(start, true));
        runner().HandleInput(Touch(start + c.move));
        runner().HandleInput(Touch(start + c.move, false, true));
        EXPECT_EQ(runner().currentLane(), c.lane);
        EXPECT_EQ(runner().isJumping(), c.jumping);
        EXPECT_EQ(runner().isSliding(), c.sliding);
    }
}

TEST_F(RunnerControlTest, TwoFingersMakeNoMoveAndRecordNoStart) {
    ControlInput two = Touch({100, 100}, true);
    // The touch says it began, but with two fingers down no start point may be kept. Otherwise the
    // next call, 200 pixels to the right, would read as a long swipe and change the lane.
    two.touchCount = 2;
    runner().HandleInput(two);
    runner().HandleInput(Touch({300, 100}));  // one finger again, but no swipe began
    EXPECT_EQ(runner().currentLane(), 1);
}

TEST_F(RunnerControlTest, ASwipeThroughTheEngineInputChangesLane) {
    auto& input = world.System<engine::InputSystem>();
    const float width = static_cast<float>(input.screenWidth());
    input.PushTouch(1, {width / 2, 400}, engine::TouchPhase::Began);
    Frames(1);
    // A tenth of the width to the left is ten times the swipe threshold, and the height stays at
    // 400, so the move is purely sideways. Each phase gets a frame of its own.
    input.PushTouch(1, {width / 2 - width * 0.1f, 400}, engine::TouchPhase::Moved);
    Frames(1);
    input.PushTouch(1, {width / 2 - width * 0.1f, 400}, engine::TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(runner().currentLane(), 0);
}

TEST_F(RunnerControlTest, AtFullSpeedAJumpCoversTwiceItsLength) {
    while (track().speedRatio() < 1.0f) Frames(1);
    runner().Jump();
    const float start = track().worldDistance();
    // The animation is scaled to the jump: a higher speed covers the same distance in less time,
    // so JumpSpeed grows in proportion to the track speed and shrinks as the jump gets longer.
    EXPECT_NEAR(runner().character->animator->GetFloat("JumpSpeed"), 0.6f * track().speed() / (2.0f * runner().jumpLength),
                1e-4f);
    float peak = 0.0f;
    while (runner().isJumping()) {
        Frames(1);
        peak = std::max(peak, run.characterCollider->transform().localPosition().y);
    }
    // The jump is measured in distance and not in time. Its end is noticed only at a frame
    // boundary, so the result may be off by one frame of travel, about 0.17 units at speed 10.
    EXPECT_NEAR(track().worldDistance() - start, 2.0f * runner().jumpLength, track().speed() / 60.0f);
    EXPECT_GT(peak, 0.5f * runner().jumpHeight);

    runner().Slide();
    const float slideStart = track().worldDistance();
    while (runner().isSliding()) Frames(1);
    EXPECT_NEAR(track().worldDistance() - slideStart, 2.0f * runner().slideLength, track().speed() / 60.0f);
}

TEST_F(RunnerControlTest, JumpAndSlideEndEachOtherAndTheBoxComesBackExactly) {
    const glm::vec3 center = run.characterCollider->boxCenter();
    const glm::vec3 size = run.characterCollider->boxSize();
    runner().Slide();
    // Shrinking the box about its center would lift its bottom off the road, so the center has to
    // come down along with the height.
    EXPECT_EQ(run.characterCollider->boxSize(), size * CharacterCollider::k_SlidingColliderScale);
    EXPECT_FLOAT_EQ(run.characterCollider->boxCenter().y - run.characterCollider->boxSize().y / 2, center.y - size.y / 2)
        << "the bottom stays where it was";
    runner().Jump();
    EXPECT_TRUE(runner().isJumping());
    EXPECT_FALSE(runner().isSliding());
    // Exact equality is meant here: if the box came back slightly off, the error could build up
    // over many slides.
    EXPECT_EQ(run.characterCollider->boxCenter(), center);
    EXPECT_EQ(run.characterCollider->boxSize(), size);
    runner().Slide();
    EXPECT_FALSE(runner().isJumping());
    EXPECT_TRUE(runner().isSliding());
}

TEST_F(RunnerControlTest, AJumpInTheAirLandsAtOnceWhenTheWorldStops) {
    runner().Jump();
    Frames(10);
    // Makes sure the runner really is off the ground, since otherwise the landing check below
    // would prove nothing.
    ASSERT_GT(run.characterCollider->transform().localPosition().y, 0.0f);
    runner().StopMoving();
    Frames(1);
    EXPECT_FALSE(runner().isJumping());
}

TEST_F(RunnerControlTest, WithoutGroundBelowTheShadowLiesJustAboveZero) {
    Frames(1);
    const glm::vec3 body = run.characterCollider->transform().position();
    const glm::vec3 shadow = runner().blobShadow->transform().position();
    EXPECT_FLOAT_EQ(shadow.y, CharacterInputController::k_ShadowGroundOffset);
    EXPECT_FLOAT_EQ(shadow.x, body.x);
    EXPECT_FLOAT_EQ(shadow.z, body.z);

    // A surface of the obstacle layer below the runner carries the shadow.
    world.BeginAssembly();
    engine::GameObject& roof = world.CreateObject("Roof");
    roof.SetLayer(9);
    // The box is 1 high and centered on its object, so its top lies half a unit above the object's
    // position: -0.5 gives 0, and 0 gives 0.5. Its length of 1000 keeps it under the runner
    // wherever the run has got to.
    roof.AddComponent<engine::BoxCollider>().SetSize({100, 1, 1000});
    world.EndAssembly();
    roof.transform().SetPosition({0, -0.5f, 0});  // its top at height 0
    // With the world stopped, the two shadow readings differ only by the height of the roof.
    track().StopMove();
    Frames(1);
    EXPECT_NEAR(runner().blobShadow->transform().position().y, CharacterInputController::k_ShadowGroundOffset, 1e-5f);
    roof.transform().SetPosition({0, 0.0f, 0});  // its top at 0.5
    Frames(1);
    EXPECT_NEAR(runner().blobShadow->transform().position().y, 0.5f + CharacterInputController::k_ShadowGroundOffset, 1e-5f);
}

TEST_F(RunnerControlTest, ARunLeftMidSlideStartsTheNextOneStandingAndRunning) {
    const glm::vec3 center = run.characterCollider->boxCenter();
    const glm::vec3 size = run.characterCollider->boxSize();
    struct Case {
        const char* name;
        bool secondChance;  // the same run goes on; otherwise it ends and a fresh one begins
    };
    for (const Case& c : {Case{"a fresh run after End", false}, Case{"a second chance", true}}) {
        SCOPED_TRACE(c.name);
        runner().Slide();
        Frames(3);
        ASSERT_TRUE(runner().isSliding());
        // Stopping leaves the slide unfinished, with the box still low. Beginning the next run has
        // to clear that state, whichever of the two ways it begins.
        runner().StopMoving();  // the last hit
        if (c.secondChance) {
            track().SetRerun(true);
        } else {
            track().End();
            Frames(1);
        }
        BeginRun();
        EXPECT_FALSE(runner().isSliding());
        EXPECT_FALSE(runner().isJumping());
        EXPECT_EQ(run.characterCollider->boxCenter(), center);
        EXPECT_EQ(run.characterCollider->boxSize(), size);
        // The collider component and the physics shape each keep a size, so both are compared;
        // restoring just one would leave the runner hit as if still sliding.
        EXPECT_EQ(run.characterCollider->collider()->size(), size) << "the physics box is full height too";

        while (!track().isMoving()) Frames(1);
        Frames(30);  // past the run-start state
        EXPECT_EQ(runner().character->animator->currentStateName(), "Running");
        auto* pose = runner().character->GetComponent<CharacterPose>();
        ASSERT_NE(pose, nullptr);
        // The pose is checked apart from the animator, because the animator could report Running
        // while the pose still showed the old slide.
        EXPECT_EQ(pose->shownState(), "Running");

        ControlInput down;
        down.downDown = true;
        runner().HandleInput(down);
        EXPECT_TRUE(runner().isSliding()) << "the down key slides again";
        Frames(2);
        EXPECT_EQ(pose->shownState(), "Sliding");
        while (runner().isSliding()) Frames(1);
        track().SetRerun(false);
    }
}
