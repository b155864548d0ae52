/*
 * Plays the states of a runner character through one realistic graph: idle, start, run, jump,
 * slide, hit and death. The tests set parameters as a game would, let time pass and check the
 * state reached and how many restarts were counted. Two small behaviours are registered in SetUp
 * before the graph is parsed, one choosing an idle variant on entry, the other counting exits from
 * Hit. The restart count is static, so it is zeroed for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/StateBehaviourRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// Stands in for the game's restart behaviour: leaving the hit state restarts the world
// unless the runner is dead.
struct RestartRecorder : StateBehaviour {
    static inline int restarts = 0;
    void OnStateExit(Animator& animator) override {
        // Dead is read at the moment Hit is left, so raising it at any time during the hit is
        // enough to suppress the restart.
        if (!animator.GetBool("Dead")) ++restarts;
    }
};

// Stands in for the game's variant picker: sets an int parameter from its settings on entry.
struct PickVariant : StateBehaviour {
    std::string parameter;
    int count = 0;
    // Picks the last variant so the result is predictable: a count of 3 gives 2, and a count of 0
    // gives 0 rather than -1.
    void OnStateEnter(Animator& animator) override { animator.SetInteger(parameter, count > 0 ? count - 1 : 0); }
};

// Nothing leads out of Idle but the two "any" transitions, so tests leave it with Play. Hit stands
// ahead of Dead, and the fatal hit test relies on Hit being taken first when both conditions hold.
constexpr const char* k_RunnerGraph = R"({
    "parameters": [
        {"name": "Dead", "type": "bool"}, {"name": "Moving", "type": "bool"},
        {"name": "Jumping", "type": "bool"}, {"name": "JumpSpeed", "type": "float", "default": 1},
        {"name": "Sliding", "type": "bool"}, {"name": "Hit", "type": "trigger"},
        {"name": "IdleVariant", "type": "int"}
    ],
    "states": [
        {"name": "Idle", "length": 2, "loop": true,
         "behaviours": [{"type": "PickVariant", "parameter": "IdleVariant", "count": 3}]},
        {"name": "runStart", "length": 0.5},
        {"name": "Running", "length": 0.5, "loop": true},
        {"name": "Jumping", "length": 1, "speedParameter": "JumpSpeed"},
        {"name": "Sliding", "length": 1, "speedParameter": "JumpSpeed"},
        {"name": "Hit", "length": 0.5, "behaviours": ["RestartRunning"]},
        {"name": "Dead", "length": 1}
    ],
    "transitions": [
        {"from": "any", "to": "Hit", "conditions": [{"parameter": "Hit"}], "blend": 0.05},
        {"from": "any", "to": "Dead", "conditions": [{"parameter": "Dead", "mode": "true"}]},
        {"from": "runStart", "to": "Running", "onStateEnd": true},
        {"from": "Running", "to": "Jumping", "conditions": [{"parameter": "Jumping", "mode": "true"}]},
        {"from": "Jumping", "to": "Running", "conditions": [{"parameter": "Jumping", "mode": "false"}]},
        {"from": "Running", "to": "Sliding", "conditions": [{"parameter": "Sliding", "mode": "true"}]},
        {"from": "Sliding", "to": "Running", "conditions": [{"parameter": "Sliding", "mode": "false"}]},
        {"from": "Hit", "to": "Running", "onStateEnd": true}
    ]
})";

// As the engine is built from the world, the world has to be declared first.
struct RunnerGraph : ::testing::Test {
    World world;
    Engine engine{world};
    Animator* animator = nullptr;

    void SetUp() override {
        Time::Reset();
        RestartRecorder::restarts = 0;
        StateBehaviourRegistry::Instance().Register<RestartRecorder>("RestartRunning");
        StateBehaviourRegistry::Instance().Register("PickVariant", [](const nlohmann::json& settings) {
            auto behaviour = std::make_unique<PickVariant>();
            // Both settings are required here: at() throws on a missing key instead of falling
            // back to a default.
            behaviour->parameter = settings.at("parameter").get<std::string>();
            behaviour->count = settings.at("count").get<int>();
            return behaviour;
        });
        world.BeginAssembly();
        animator = &world.CreateObject("Character").AddComponent<Animator>();
        // Set before EndAssembly, so the animator has its graph by the time assembly finishes.
        animator->SetGraph(AnimatorGraph::Parse(k_RunnerGraph, "runner.json"));
        world.EndAssembly();
    }
    void TearDown() override {
        StateBehaviourRegistry::Instance().Unregister("RestartRunning");
        StateBehaviourRegistry::Instance().Unregister("PickVariant");
    }
    void Seconds(double seconds) { engine.Advance(seconds, 1.0f / 60.0f); }
};

}  // namespace

// One continuous run, where each step starts from the state the previous one left behind.
TEST_F(RunnerGraph, StartJumpSlideAndAHitThatRestartsTheWorldWhenItsAnimationEnds) {
    engine.Step();
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_EQ(animator->GetInteger("IdleVariant"), 2) << "the entry behaviour ran with its settings";

    // Countdown over: the runner plays its start and runs on by itself.
    animator->Play("runStart");
    animator->SetBool("Moving", true);
    // The start lasts 0.5 s, so 0.6 s carries the runner safely past its end and into Running.
    Seconds(0.6);
    EXPECT_TRUE(animator->IsInState("Running"));

    // A fast jump: JumpSpeed 2 plays the one-second jump in half a second.
    animator->SetFloat("JumpSpeed", 2.0f);
    animator->SetBool("Jumping", true);
    engine.Step();
    EXPECT_TRUE(animator->IsInState("Jumping"));
    Seconds(0.25);
    // A quarter second at speed 2 is half of the one-second jump. A 1/60 s frame moves it by about
    // 0.033, so the tolerance allows for one frame either way.
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 0.05f);
    animator->SetBool("Jumping", false);
    engine.Step();
    EXPECT_TRUE(animator->IsInState("Running"));

    animator->SetBool("Sliding", true);
    engine.Step();
    EXPECT_TRUE(animator->IsInState("Sliding"));
    animator->SetBool("Sliding", false);
    engine.Step();
    EXPECT_TRUE(animator->IsInState("Running"));

    // An obstacle: the trigger takes any state to Hit and is used up.
    animator->SetTrigger("Hit");
    engine.Step();
    EXPECT_TRUE(animator->IsInState("Hit"));
    EXPECT_FALSE(animator->IsTriggerSet("Hit"));
    // Hit lasts 0.5 s: after 0.4 s it is still playing, and the further 0.2 s takes it past its
    // end, where its exit hook counts the restart.
    Seconds(0.4);
    EXPECT_EQ(RestartRecorder::restarts, 0) << "the world stays stopped while the hit plays";
    Seconds(0.2);
    EXPECT_TRUE(animator->IsInState("Running"));
    EXPECT_EQ(RestartRecorder::restarts, 1);
}

TEST_F(RunnerGraph, PauseHoldsTheHitAndTheRestartWaitsForTheResume) {
    // Play leaves Idle at once, so the hit is taken from Running on the first step.
    animator->Play("Running");
    animator->SetTrigger("Hit");
    engine.Step();
    ASSERT_TRUE(animator->IsInState("Hit"));
    Time::SetTimeScale(0.0f);
    // Six times the length of the hit, so the state would have ended long ago if paused time
    // counted.
    Seconds(3.0);
    EXPECT_TRUE(animator->IsInState("Hit"));
    EXPECT_EQ(RestartRecorder::restarts, 0);
    Time::SetTimeScale(1.0f);
    // The whole 0.5 s is still nearly all to come after the pause, and 0.6 s covers it.
    Seconds(0.6);
    EXPECT_EQ(RestartRecorder::restarts, 1);
}

TEST_F(RunnerGraph, TheLastHitEndsInDeathWithoutARestart) {
    animator->Play("Running");
    // The fatal hit: the collider sets the trigger, the run state raises "Dead" in the same frame.
    animator->SetTrigger("Hit");
    animator->SetBool("Dead", true);
    engine.Step();
    EXPECT_TRUE(animator->IsInState("Hit"));
    // Dead may interrupt Hit without waiting for its end. Hit's exit hook runs during this switch,
    // sees Dead raised and counts nothing.
    engine.Step();
    EXPECT_TRUE(animator->IsInState("Dead"));
    // Twice the length of Dead: with no transition out of it, the state stays after its end.
    Seconds(2.0);
    EXPECT_TRUE(animator->IsInState("Dead"));
    EXPECT_EQ(RestartRecorder::restarts, 0);

    // A second chance clears "Dead" and starts running again; the next hit restarts as usual.
    animator->SetBool("Dead", false);
    animator->Play("runStart");
    Seconds(0.6);
    animator->SetTrigger("Hit");
    Seconds(0.6);
    EXPECT_TRUE(animator->IsInState("Running"));
    EXPECT_EQ(RestartRecorder::restarts, 1);
}
