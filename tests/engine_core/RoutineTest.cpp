/*
 * Exercises coroutines owned by a component, driven by an Engine that moves a World forward in
 * fixed calls. A routine runs at once up to its first co_await; after that, Step or Advance
 * resumes it when its wait is over. The tests read the progress from the shared event list, from
 * counters passed by reference and from runningCount, which must fall back to zero when a routine
 * ends or is stopped.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

struct Host : Component {};

struct RoutineFixture : ::testing::Test {
    World world;
    // Built from world, so it must be declared after it: members are constructed in order and
    // destroyed in reverse.
    Engine engine{world};
    Host* host = nullptr;
    std::vector<std::string> events;
    void SetUp() override {
        // Time is static, so a time scale or clock left by an earlier test would otherwise carry
        // over.
        Time::Reset();
        host = &world.CreateObject("host").AddComponent<Host>();
    }
};

// Counts down one entry per game second: from 3 it records "3" at once, then "2", "1" and "go"
// after one second each. The coroutine keeps only a reference to the list, so the list must
// outlive it.
Routine Countdown(std::vector<std::string>& events, int from) {
    for (int i = from; i > 0; --i) {
        events.push_back(std::to_string(i));
        co_await WaitSeconds{1.0};
    }
    events.push_back("go");
}

Routine FrameByFrame(int& frames) {
    for (;;) {
        ++frames;
        co_await NextFrame{};
    }
}

Routine Outer(std::vector<std::string>& events) {
    events.push_back("outer start");
    co_await Countdown(events, 2);
    events.push_back("outer end");
}

}  // namespace

using Routines = RoutineFixture;

TEST_F(Routines, RunEagerlyToFirstWaitThenFollowGameTime) {
    host->StartCoroutine(Countdown(events, 3));
    EXPECT_EQ(events, (std::vector<std::string>{"3"}));
    engine.Advance(1.01);
    EXPECT_EQ(events.back(), "2");
    // Two more seconds pass both remaining waits in one call: "1" is recorded, then "go".
    engine.Advance(2.0);
    EXPECT_EQ(events.back(), "go");
    EXPECT_EQ(world.routines().runningCount(), 0u);
}

TEST_F(Routines, GameSecondsStandStillAtTimeScaleZeroButRealSecondsDoNot) {
    bool realDone = false;
    // The flag comes in as a parameter because parameters are kept in the coroutine's own frame,
    // while a capture would be read through the lambda object, which would then have to outlive
    // the routine.
    auto real = [](bool& done) -> Routine {
        co_await WaitRealSeconds{0.5};
        done = true;
    };
    host->StartCoroutine(Countdown(events, 1));
    host->StartCoroutine(real(realDone));
    Time::SetTimeScale(0.0f);
    engine.Advance(2.0);
    EXPECT_TRUE(realDone);
    // Still only the eager "1": two seconds at scale zero add nothing to the one-second game wait.
    EXPECT_EQ(events, (std::vector<std::string>{"1"}));
    Time::SetTimeScale(1.0f);
    engine.Advance(1.05);
    EXPECT_EQ(events.back(), "go");
}

TEST_F(Routines, NextFrameResumesOncePerFrameAndStopsWithItsOwner) {
    int frames = 0;
    host->StartCoroutine(FrameByFrame(frames));
    EXPECT_EQ(frames, 1);
    engine.Step();
    engine.Step();
    // One from the eager start plus one for each of the two steps.
    EXPECT_EQ(frames, 3);
    host->SetEnabled(false);
    engine.Step();
    EXPECT_EQ(frames, 4) << "disabling the component alone leaves its routines running";
    host->SetEnabled(true);
    host->gameObject().SetActive(false);
    engine.Step();
    EXPECT_EQ(frames, 4);
    host->gameObject().SetActive(true);
    engine.Step();
    EXPECT_EQ(frames, 4) << "a stopped routine does not come back with its owner";
    RoutineId id = host->StartCoroutine(FrameByFrame(frames));
    host->StopCoroutine(id);
    engine.Step();
    // Starting it raised the count from 4 to 5 at once; stopping it before the step keeps it
    // there.
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(world.routines().runningCount(), 0u);
}

TEST_F(Routines, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
    host->StartCoroutine(Outer(events));
    engine.Advance(3.0);
    EXPECT_EQ(events, (std::vector<std::string>{"outer start", "2", "1", "go", "outer end"}));
}

TEST_F(Routines, WaitUntilAndEndOfFrame) {
    bool flag = false;
    bool reached = false;
    auto waiter = [](bool& flag, bool& reached) -> Routine {
        co_await WaitUntil{[&flag] { return flag; }};
        co_await EndOfFrame{};
        reached = true;
    };
    host->StartCoroutine(waiter(flag, reached));
    engine.Step();
    EXPECT_FALSE(reached);
    flag = true;
    // A single step passes both waits: the condition holds during the frame, and the end of that
    // same frame resumes the routine again.
    engine.Step();
    EXPECT_TRUE(reached);
}

TEST_F(Routines, ARoutineMayDeactivateItsOwnObject) {
    auto selfStop = [](GameObject& object, std::vector<std::string>& events) -> Routine {
        co_await NextFrame{};
        events.push_back("before");
        // Deactivation stops the routine that is running this very line. It still goes on to its
        // next co_await, so "after" is recorded, but it is never resumed from there.
        object.SetActive(false);
        events.push_back("after");
        co_await NextFrame{};
        events.push_back("never");
    };
    host->StartCoroutine(selfStop(host->gameObject(), events));
    engine.Step();
    engine.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(world.routines().runningCount(), 0u);
}

TEST_F(Routines, InactiveOwnerCannotStartOneAndFailuresAreLogged) {
    CapturedLog capture;
    host->gameObject().SetActive(false);
    EXPECT_FALSE(host->StartCoroutine(Countdown(events, 1)));
    host->gameObject().SetActive(true);
    auto failing = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    host->StartCoroutine(failing());
    engine.Step();
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "boom"));
    // An eager start would have recorded "1", so the empty list shows that the refused routine did
    // not run even its first part.
    EXPECT_TRUE(events.empty());
}

TEST_F(Routines, DelayedCallsSurviveDeactivationAndCanBeCancelled) {
    int unmuted = 0;
    host->Invoke("Unmute", [&] { ++unmuted; }, 1.0f);
    host->Invoke("Retry", [&] { unmuted += 10; }, 1.0f);
    EXPECT_TRUE(host->IsInvoking("Unmute"));
    host->gameObject().SetActive(false);
    host->CancelInvoke("Retry");
    engine.Advance(1.1);
    // Retry would have added 10, so 1 means that only Unmute ran, although its object was
    // inactive.
    EXPECT_EQ(unmuted, 1);
    EXPECT_FALSE(host->IsInvoking("Unmute"));
}
