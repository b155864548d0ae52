/*
 * Drives an Animator through small JSON graphs and checks which state it is in, which hooks and
 * events ran, and what was logged. A fixture builds a world with one animator on an object called
 * "hero", and each test then parses a graph, sets parameters and steps the engine by a fixed frame
 * length. Journal behaviours, created by the registry from the graph's settings, write to the
 * running fixture's journal through a static pointer, so SetUp must point it there before a graph
 * runs. Time and the registry are shared between tests, which is why SetUp resets the one and
 * TearDown takes "Journal" back out of the other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorSystem.h"
#include "engine/animation/StateBehaviourRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"

using namespace engine;
using namespace tarnwick_test;
using Journal = std::vector<std::string>;

namespace {

// Writes "<state>:enter" / "<state>:exit" into a journal; optionally plays another state on enter.
struct JournalBehaviour : StateBehaviour {
    // Static because the registered factory captures nothing and so cannot hand a behaviour the
    // fixture's journal.
    static inline Journal* journal = nullptr;
    std::string label;
    std::string playOnEnter;
    void OnStateEnter(Animator& animator) override {
        journal->push_back(label + ":enter");
        // Calls back into the animator from inside a hook, which is the case the hook order test
        // needs; an empty name means the behaviour just records.
        if (!playOnEnter.empty()) animator.Play(playOnEnter);
    }
    void OnStateExit(Animator&) override { journal->push_back(label + ":exit"); }
};

// The world is declared before the engine because the engine is constructed from it, and members
// are initialised in declaration order.
struct AnimatorFixture : ::testing::Test {
    World world;
    Engine engine{world};
    Journal journal;
    Animator* animator = nullptr;

    void SetUp() override {
        // The time scale is static state, so a value set by an earlier test must not slow or stop
        // this one.
        Time::Reset();
        JournalBehaviour::journal = &journal;
        StateBehaviourRegistry::Instance().Register("Journal", [](const nlohmann::json& settings) {
            auto behaviour = std::make_unique<JournalBehaviour>();
            // Both settings are optional: a missing "label" is journalled as "?", and a missing
            // "play" gives an empty name, which turns the Play call off.
            behaviour->label = settings.value("label", "?");
            behaviour->playOnEnter = settings.value("play", "");
            return behaviour;
        });
        animator = &world.CreateObject("hero").AddComponent<Animator>();
    }
    void TearDown() override { StateBehaviourRegistry::Instance().Unregister("Journal"); }

    void Use(const char* json) { animator->SetGraph(AnimatorGraph::Parse(json, "test.json")); }
    void Frames(int count, float seconds = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) engine.Step(seconds);
    }
};

}  // namespace

using AnimatorTransitions = AnimatorFixture;

// Each case builds a graph with one parameter P and one condition on A -> B, applies its setter
// and steps one frame. The animator must then be in B if the condition held and still in A if not.
TEST_F(AnimatorTransitions, ConditionsOnEachParameterType) {
    struct Case {
        const char* type;
        const char* condition;  // the condition object of A -> B
        std::function<void(Animator&)> set;
        bool moves;
    };
    // The limits are strict: 3 passes "greater 2" but 2 does not, and 0.5 fails "less 0.5". Cases
    // with an empty setter rest on the defaults, so an untouched bool satisfies "false" and an
    // untouched int fails "notEquals 0".
    const Case cases[] = {
        {"bool", R"({"parameter": "P", "mode": "true"})", [](Animator& a) { a.SetBool("P", true); }, true},
        {"bool", R"({"parameter": "P", "mode": "true"})", [](Animator&) {}, false},
        {"bool", R"({"parameter": "P", "mode": "false"})", [](Animator&) {}, true},
        {"int", R"({"parameter": "P", "mode": "greater", "value": 2})", [](Animator& a) { a.SetInteger("P", 3); }, true},
        {"int", R"({"parameter": "P", "mode": "greater", "value": 2})", [](Animator& a) { a.SetInteger("P", 2); }, false},
        {"int", R"({"parameter": "P", "mode": "less", "value": 0})", [](Animator& a) { a.SetInteger("P", -1); }, true},
        {"int", R"({"parameter": "P", "mode": "equals", "value": 4})", [](Animator& a) { a.SetInteger("P", 4); }, true},
        {"int", R"({"parameter": "P", "mode": "notEquals", "value": 0})", [](Animator&) {}, false},
        {"float", R"({"parameter": "P", "mode": "greater", "value": 0.5})", [](Animator& a) { a.SetFloat("P", 0.51f); }, true},
        {"float", R"({"parameter": "P", "mode": "less", "value": 0.5})", [](Animator& a) { a.SetFloat("P", 0.5f); }, false},
        {"trigger", R"({"parameter": "P"})", [](Animator& a) { a.SetTrigger("P"); }, true},
        {"trigger", R"({"parameter": "P"})", [](Animator& a) { a.SetTrigger("P"); a.ResetTrigger("P"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.condition);
        std::string json = std::string(R"({"parameters": [{"name": "P", "type": ")") + c.type +
                           R"("}], "states": [{"name": "A", "loop": true}, {"name": "B", "loop": true}],
                              "transitions": [{"from": "A", "to": "B", "conditions": [)" +
                           c.condition + "]}]}";
        // The same animator serves every case, so setting a graph has to start over in A even when
        // the case before ended in B.
        Use(json.c_str());
        c.set(*animator);
        // One frame has to cover both entering A and taking the transition out of it.
        Frames(1);
        EXPECT_EQ(animator->currentStateName(), c.moves ? "B" : "A");
    }
}

TEST_F(AnimatorTransitions, TriggerWaitsForATransitionThatUsesItAndIsConsumedByIt) {
    // A -> B needs Ready as well as Go, while B -> C needs Go alone, so a trigger that outlived
    // the first transition would show up as state C.
    Use(R"({"parameters": [{"name": "Go", "type": "trigger"}, {"name": "Ready", "type": "bool"}],
            "states": [{"name": "A", "loop": true}, {"name": "B", "loop": true}, {"name": "C", "loop": true}],
            "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Ready", "mode": "true"}, {"parameter": "Go"}]},
                            {"from": "B", "to": "C", "conditions": [{"parameter": "Go"}]}]})");
    animator->SetTrigger("Go");
    Frames(3);
    EXPECT_TRUE(animator->IsInState("A"));
    EXPECT_TRUE(animator->IsTriggerSet("Go")) << "an unused trigger stays set";

    animator->SetBool("Ready", true);
    // More than one frame, to give B -> C its chance to follow if the trigger were still set.
    Frames(3);
    EXPECT_TRUE(animator->IsInState("B")) << "the trigger took A -> B and was used up, so B -> C did not follow";
    EXPECT_FALSE(animator->IsTriggerSet("Go"));
}

TEST_F(AnimatorTransitions, AnyStateDoesNotReenterItsTargetUnlessAllowed) {
    Use(R"({"parameters": [{"name": "Dead", "type": "bool"}, {"name": "Again", "type": "bool"}],
            "states": [{"name": "Run", "loop": true}, {"name": "Dead", "behaviours": [{"type": "Journal", "label": "Dead"}]},
                       {"name": "Spin", "loop": true, "behaviours": [{"type": "Journal", "label": "Spin"}]}],
            "transitions": [{"from": "any", "to": "Dead", "conditions": [{"parameter": "Dead", "mode": "true"}]},
                            {"from": "any", "to": "Spin", "conditions": [{"parameter": "Again", "mode": "true"}],
                             "canTransitionToSelf": true}]})");
    animator->SetBool("Dead", true);
    // The condition holds on all ten frames, yet a single enter is expected because this
    // transition does not allow its own target as source.
    Frames(10);
    EXPECT_EQ(journal, (Journal{"Dead:enter"}));

    journal.clear();
    // Dead is lowered first, since its transition also starts from any state and could pull the
    // animator back out of Spin.
    animator->SetBool("Dead", false);
    animator->SetBool("Again", true);
    Frames(3);
    // Spin may re-enter itself, so each of the three frames gives one exit and one enter: Dead to
    // Spin, then Spin to Spin twice.
    EXPECT_EQ(journal, (Journal{"Dead:exit", "Spin:enter", "Spin:exit", "Spin:enter", "Spin:exit", "Spin:enter"}));
}

TEST_F(AnimatorTransitions, HooksRunExitOldThenEnterNewAndPlayFromAHookWaitsItsTurn) {
    // B asks for C from its own enter hook, so the one trigger leads through two state changes.
    Use(R"({"parameters": [{"name": "Next", "type": "trigger"}],
            "states": [{"name": "A", "loop": true, "behaviours": [{"type": "Journal", "label": "A"}]},
                       {"name": "B", "loop": true, "behaviours": [{"type": "Journal", "label": "B", "play": "C"}]},
                       {"name": "C", "loop": true, "behaviours": [{"type": "Journal", "label": "C"}]}],
            "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Next"}]}]})");
    Frames(1);
    EXPECT_EQ(journal, (Journal{"A:enter"})) << "the default state is entered on the first frame";
    animator->SetTrigger("Next");
    Frames(1);
    // B's enter is recorded before B's exit, and C is reached within the same frame: the nested
    // Play takes effect after the running switch is complete.
    EXPECT_EQ(journal, (Journal{"A:enter", "A:exit", "B:enter", "B:exit", "C:enter"}));
    EXPECT_TRUE(animator->IsInState("C"));

    journal.clear();
    // The second argument is the normalised start time; no frame is stepped before the checks, so
    // both the hooks and the time must be in place when Play returns.
    animator->Play("A", 0.5f);
    EXPECT_EQ(journal, (Journal{"C:exit", "A:enter"})) << "Play from code switches at once";
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
}

TEST_F(AnimatorTransitions, ExitTimeEndsAHeldStateAndALoopingStateAtItsLoopPoint) {
    Use(R"({"parameters": [{"name": "Leave", "type": "bool"}],
            "states": [{"name": "Once", "length": 0.5}, {"name": "Loop", "length": 1, "loop": true}, {"name": "End"}],
            "transitions": [{"from": "Once", "to": "Loop", "onStateEnd": true, "blend": 0.25},
                            {"from": "Loop", "to": "End", "exitTime": 0.5,
                             "conditions": [{"parameter": "Leave", "mode": "true"}]}]})");
    const float frame = 0.125f;  // exact in binary, so the frame counts below are exact
    // Three frames make 0.375 s of the 0.5 s that Once lasts; the fourth reaches 0.5 and ends it.
    Frames(3, frame);
    EXPECT_TRUE(animator->IsInState("Once"));
    Frames(1, frame);
    EXPECT_TRUE(animator->IsInState("Loop"));
    EXPECT_TRUE(animator->isInTransition());
    EXPECT_EQ(animator->blendFromStateName(), "Once");
    // Two frames of 0.125 s use up the 0.25 s blend.
    Frames(2, frame);
    EXPECT_FALSE(animator->isInTransition());

    // With the two blend frames this makes twelve in Loop, 1.5 s at a length of 1.
    Frames(10, frame);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.5f) << "normalised time keeps counting loops";
    animator->SetBool("Leave", true);  // the loop point of this loop has just passed
    // The next exit point is at 2.5, eight frames on; seven frames reach 2.375 and must not leave.
    Frames(7, frame);
    EXPECT_TRUE(animator->IsInState("Loop")) << "a looping state leaves only when it passes its exit point";
    Frames(1, frame);
    EXPECT_TRUE(animator->IsInState("End"));
}

TEST_F(AnimatorTransitions, GameTimeDrivesItSoTimeScaleZeroStandsItStill) {
    // The state gives no speed of its own, so Rate and the animator speed are the factors under
    // test.
    Use(R"({"parameters": [{"name": "Rate", "type": "float", "default": 1}],
            "states": [{"name": "A", "length": 1, "speedParameter": "Rate"}]})");
    Frames(30);
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4f);
    Time::SetTimeScale(0.0f);
    Frames(60);
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4f);
    Time::SetTimeScale(1.0f);
    animator->SetFloat("Rate", 2.0f);
    animator->SetSpeed(0.5f);
    // Rate 2 times animator speed 0.5 is 1, so 30 frames add another 0.5 to the time held during
    // the pause.
    Frames(30);
    EXPECT_NEAR(animator->normalizedTime(), 1.0f, 1e-4f) << "state speed x parameter x animator speed";
}

using AnimatorParameters = AnimatorFixture;

TEST_F(AnimatorParameters, DefaultsHashesAndWarningsForUnknownOrMistypedNames) {
    Use(R"({"parameters": [{"name": "Jumping", "type": "bool", "default": true}, {"name": "Variant", "type": "int", "default": 3}],
            "states": [{"name": "A"}]})");
    EXPECT_TRUE(animator->GetBool("Jumping"));
    EXPECT_EQ(animator->GetInteger(Animator::StringToHash("Variant")), 3);
    animator->SetBool(Animator::StringToHash("Jumping"), false);
    EXPECT_FALSE(animator->GetBool("Jumping"));

    // Capturing starts after the valid calls, so the count covers just the three bad ones: an
    // unknown parameter, a float set on an int, and an unknown state.
    CapturedLog capture;
    animator->SetBool("Jumpng", true);
    animator->SetFloat("Variant", 1.0f);
    animator->Play("Nowhere");
    EXPECT_EQ(capture.Count(LogLevel::Warning), 3u);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "'Variant', which is a int"));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "'Nowhere'"));
    EXPECT_EQ(animator->GetInteger("Variant"), 3) << "a mistyped set changes nothing";
    // No frame has been stepped in this test, so the default state already counts as current
    // before its first frame.
    EXPECT_TRUE(animator->IsInState("A"));
}

TEST_F(AnimatorParameters, SwitchingTheObjectOffResetsUnlessAskedToKeep) {
    Use(R"({"parameters": [{"name": "Go", "type": "bool"}],
            "states": [{"name": "A", "loop": true}, {"name": "B", "loop": true}],
            "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Go", "mode": "true"}]}]})");
    animator->SetBool("Go", true);
    Frames(2);
    ASSERT_TRUE(animator->IsInState("B"));
    // Off and on again with no frame between: the switch itself must reset both the state and the
    // parameters.
    animator->gameObject().SetActive(false);
    animator->gameObject().SetActive(true);
    EXPECT_TRUE(animator->IsInState("A"));
    EXPECT_FALSE(animator->GetBool("Go"));

    animator->keepStateOnDisable = true;
    animator->SetBool("Go", true);
    Frames(2);
    animator->gameObject().SetActive(false);
    Frames(2);
    // No frame follows, so B must have been kept; the transition had no chance to lead there
    // again.
    animator->gameObject().SetActive(true);
    EXPECT_TRUE(animator->IsInState("B"));
}

TEST_F(AnimatorParameters, ADestroyedAnimatorLeavesTheSystem) {
    Use(R"({"states": [{"name": "A", "loop": true}]})");
    // A second animator shows that destroying one removes that one alone from the count.
    GameObject& other = world.CreateObject("other");
    other.AddComponent<Animator>().SetGraph(AnimatorGraph::Parse(R"({"states": [{"name": "X"}]})", "x.json"));
    Frames(1);
    auto& system = world.System<AnimatorSystem>();
    EXPECT_EQ(system.animatorCount(), 2u);
    // The fixture's pointer refers to a component of this object, so it must not be used from here
    // on. The count is read after a few frames, which leaves room for removal that is not
    // immediate.
    world.Destroy(animator->gameObject());
    Frames(3);
    EXPECT_EQ(system.animatorCount(), 1u);
}

using AnimationEvents = AnimatorFixture;

TEST_F(AnimationEvents, FireAtTheirTimeOncePerLoopAndListenersMayLeave) {
    // Left sits at the very start of the loop, so it must fire on the first frame as well as on
    // each wrap.
    Use(R"({"states": [{"name": "Run", "length": 1, "loop": true,
                        "events": [{"name": "Left", "time": 0}, {"name": "Right", "time": 0.5}]}]})");
    Journal heard;
    animator->AddEventListener([&](Animator&, const std::string& name) { heard.push_back(name); });
    int once = 0;
    // Declared ahead of the lambda, which captures it by reference and reads it when the first
    // event arrives, after the assignment. The listener then removes itself while events are being
    // delivered.
    ListenerId onceId;
    onceId = animator->AddEventListener([&](Animator& a, const std::string&) {
        ++once;
        a.RemoveEventListener(onceId);
    });
    Frames(12, 0.125f);  // 1.5 loops
    // The frames end exactly on 1.5, so the second Right falls on the last frame and is included.
    EXPECT_EQ(heard, (Journal{"Left", "Right", "Left", "Right"}));
    EXPECT_EQ(once, 1);
}
