#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Recorder.h"
#include "engine/async/Task.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;
using Journal = std::vector<std::string>;

namespace {

// Attached the way scene code does it: configured before it wakes.
Recorder& AddRecorder(GameObject& object, Journal& journal, std::string label) {
    World::Current().BeginAssembly();
    auto& recorder = object.AddComponent<Recorder>();
    recorder.journal = &journal;
    recorder.label = std::move(label);
    World::Current().EndAssembly();
    return recorder;
}

struct Fixture : ::testing::Test {
    World world;
    Engine engine{world};
    Journal journal;
    void SetUp() override { Time::Reset(); }
};

}  // namespace

using Lifecycle = Fixture;

TEST_F(Lifecycle, HooksRunInOrderAcrossFramesAndDestroyIsDeferred) {
    GameObject& object = world.CreateObject("hero");
    AddRecorder(object, journal, "a");
    EXPECT_EQ(journal, (Journal{"a:create[]", "a:enable"}));

    engine.Step();
    engine.Step();
    object.SetActive(false);
    object.SetActive(true);
    Handle<GameObject> handle(&object);
    world.Destroy(object);
    EXPECT_TRUE(handle) << "a destroyed object lives until the end of the frame";
    engine.Step();
    EXPECT_FALSE(handle);
    EXPECT_EQ(journal, (Journal{"a:create[]", "a:enable", "a:start", "a:update", "a:update", "a:disable", "a:enable",
                                "a:disable", "a:destroy"}));
}

TEST_F(Lifecycle, AssemblyWakesComponentsOnlyOnceConfigured) {
    world.BeginAssembly();
    GameObject& object = world.CreateObject("manager");
    auto& recorder = AddRecorder(object, journal, "m");
    recorder.configured = "states set";
    GameObject& hidden = world.CreateObject("hidden");
    hidden.SetActive(false);
    AddRecorder(hidden, journal, "h");
    EXPECT_TRUE(journal.empty());
    world.EndAssembly();
    EXPECT_EQ(journal, (Journal{"m:create[states set]", "m:enable"}));

    journal.clear();
    hidden.SetActive(true);
    EXPECT_EQ(journal, (Journal{"h:create[]", "h:enable"}));
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNotEnabled) {
    world.BeginAssembly();
    auto& recorder = AddRecorder(world.CreateObject("x"), journal, "x");
    recorder.SetEnabled(false);
    world.EndAssembly();
    engine.Step();
    EXPECT_EQ(journal, (Journal{"x:create[]"}));
    recorder.SetEnabled(true);
    engine.Step();
    EXPECT_EQ(journal, (Journal{"x:create[]", "x:enable", "x:start", "x:update"}));
}

namespace {
// Destroys its target during its own update, and spawns a new object.
class Destroyer : public Component {
public:
    Handle<GameObject> target;
    Journal* journal = nullptr;

protected:
    void OnUpdate() override {
        if (GameObject* victim = target.Get()) {
            World::Current().Destroy(*victim);
            AddRecorder(World::Current().CreateObject("late"), *journal, "late");
        }
    }
};
}  // namespace

TEST_F(Lifecycle, DestroyAndCreateDuringIterationAreSafe) {
    GameObject& killer = world.CreateObject("killer");
    GameObject& victim = world.CreateObject("victim");
    auto& destroyer = killer.AddComponent<Destroyer>();
    AddRecorder(victim, journal, "v");
    destroyer.journal = &journal;
    engine.Step();  // starts everything, victim updates once
    destroyer.target = &victim;
    journal.clear();
    engine.Step();
    // The victim was asked to go before its turn: it gets no more updates, then goes.
    // The new object woke at once and starts with the next frame.
    EXPECT_EQ(journal, (Journal{"late:create[]", "late:enable", "v:disable", "v:destroy"}));
    journal.clear();
    engine.Step();
    EXPECT_EQ(journal, (Journal{"late:start", "late:update"}));
}

namespace {
// Wakes its targets during its own update.
class Reviver : public Component {
public:
    std::vector<Handle<GameObject>> targets;

protected:
    void OnUpdate() override {
        for (auto& target : targets)
            if (GameObject* object = target.Get()) object->SetActive(true);
    }
};
}  // namespace

TEST_F(Lifecycle, FrameCallsFollowCreationOrderWhateverOrderComponentsWakeOrComeBackIn) {
    world.BeginAssembly();
    GameObject& first = world.CreateObject("first");
    GameObject& reviverObject = world.CreateObject("reviver");
    GameObject& second = world.CreateObject("second");
    for (GameObject* object : {&first, &reviverObject, &second}) object->SetActive(false);
    AddRecorder(first, journal, "1");
    auto& reviver = reviverObject.AddComponent<Reviver>();
    AddRecorder(second, journal, "2");
    world.EndAssembly();

    // Woken in the other order, they start in that order but update in the order they were made.
    second.SetActive(true);
    first.SetActive(true);
    engine.Step();
    EXPECT_EQ(journal, (Journal{"2:create[]", "2:enable", "1:create[]", "1:enable", "2:start", "1:start", "1:update",
                                "2:update"}));

    // Both asleep for a frame; then woken during an update between them: the one made after
    // the waker updates in that same frame, the one made before it from the next frame on.
    first.SetActive(false);
    second.SetActive(false);
    engine.Step();
    reviver.targets = {&first, &second};
    reviverObject.SetActive(true);
    journal.clear();
    engine.Step();
    EXPECT_EQ(journal, (Journal{"1:enable", "2:enable", "2:update"}));
    journal.clear();
    engine.Step();
    EXPECT_EQ(journal, (Journal{"1:update", "2:update"}));
}

TEST_F(Lifecycle, DestroyingAParentTakesChildrenAndHandlesGoNull) {
    GameObject& parent = world.CreateObject("parent");
    GameObject& child = parent.CreateChild("child");
    auto& recorder = AddRecorder(child, journal, "c");
    Handle<Recorder> componentHandle(&recorder);
    Handle<GameObject> childHandle(&child);
    size_t before = Object::LiveCount();
    world.Destroy(parent);
    engine.Step();
    EXPECT_FALSE(childHandle);
    EXPECT_FALSE(componentHandle);
    EXPECT_EQ(Object::LiveCount(), before - 3);
    EXPECT_EQ(journal.back(), "c:destroy");
    // A new object reusing the slot is not reachable through the old handle.
    world.CreateObject("reuse");
    EXPECT_FALSE(childHandle);
}

TEST_F(Lifecycle, DeactivatingAParentDisablesChildrenAndFindSkipsThem) {
    GameObject& ui = world.CreateObject("Canvas");
    GameObject& button = ui.CreateChild("RunButton");
    AddRecorder(button, journal, "b");
    EXPECT_EQ(world.Find("Canvas/RunButton"), &button);
    EXPECT_EQ(world.Find("RunButton"), &button);
    ui.SetActive(false);
    EXPECT_FALSE(button.activeInHierarchy());
    EXPECT_TRUE(button.activeSelf());
    EXPECT_EQ(world.Find("RunButton"), nullptr);
    EXPECT_EQ(journal.back(), "b:disable");
    EXPECT_EQ(button.Path(), "Canvas/RunButton");
}

TEST_F(Lifecycle, TemplatesBuildIndependentCopiesAndASleepingPrototype) {
    auto& registry = world.System<TemplateRegistry>();
    registry.Register("Coin", [&](GameObject& root) {
        auto& recorder = AddRecorder(root, journal, "coin");
        recorder.configured = "value 1";
        root.CreateChild("Mesh");
    });
    Template* coin = registry.Find("Coin");
    ASSERT_NE(coin, nullptr);
    GameObject& a = coin->Instantiate(glm::vec3(0, 0, 5), glm::quat(1, 0, 0, 0));
    GameObject& b = coin->Instantiate();
    EXPECT_NE(&a, &b);
    EXPECT_NE(a.FindChild("Mesh"), b.FindChild("Mesh"));
    EXPECT_FLOAT_EQ(a.transform().position().z, 5.0f);
    EXPECT_EQ(journal, (Journal{"coin:create[value 1]", "coin:enable", "coin:create[value 1]", "coin:enable"}));

    journal.clear();
    Recorder* prototype = coin->PrototypeComponent<Recorder>();
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->configured, "value 1");
    EXPECT_TRUE(journal.empty()) << "the prototype never wakes";
    EXPECT_EQ(coin->PrototypeComponent<Recorder>(), prototype);
    EXPECT_EQ(registry.Find("Missing"), nullptr);
}

TEST_F(Lifecycle, EngineRunsFiftyPhysicsStepsPerSecondAndStopsThemAtTimeScaleZero) {
    struct Stepper : Component {
        int steps = 0;
        float stepDelta = 0.0f;
        void OnFixedUpdate() override {
            ++steps;
            stepDelta = Time::deltaTime();
        }
    };
    auto& stepper = world.CreateObject("s").AddComponent<Stepper>();
    engine.Advance(1.0, 1.0f / 60.0f);
    EXPECT_NEAR(stepper.steps, 50, 1);
    EXPECT_FLOAT_EQ(stepper.stepDelta, 0.02f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 60.0f);
    Time::SetTimeScale(0.0f);
    int before = stepper.steps;
    engine.Advance(1.0);
    EXPECT_EQ(stepper.steps, before);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 2.0, 1e-3);
}

// What the physics is owed after each frame is what the steps left of it, not the game clock
// modulo a step: a stall drops the steps past the limit, and a clock set back leaves the steps
// where they were.
TEST_F(Lifecycle, TheFixedStepPhaseIsWhatTheStepsLeftOwed) {
    const double step = Time::fixedDeltaTime();
    EXPECT_EQ(Time::fixedStepPhase(), 0.0) << "a new engine owes nothing";
    engine.Step(0.013f);
    EXPECT_NEAR(Time::fixedStepPhase(), 0.013, 1e-7);
    engine.Step(0.013f);
    EXPECT_NEAR(Time::fixedStepPhase(), 0.026 - step, 1e-7) << "one step ran";
    Time::SetTimeScale(0.0f);
    engine.Step(0.013f);
    EXPECT_NEAR(Time::fixedStepPhase(), 0.026 - step, 1e-7) << "standing time owes nothing more";
    Time::SetTimeScale(1.0f);
    engine.Step(0.37f);  // more steps than a frame runs
    EXPECT_EQ(Time::fixedStepPhase(), 0.0) << "the steps past the limit are dropped";
    EXPECT_GT(std::fmod(Time::time(), step), 0.005) << "where the game clock alone would place them";
    engine.Step(0.013f);
    EXPECT_NEAR(Time::fixedStepPhase(), 0.013, 1e-7);
}

TEST_F(Lifecycle, TasksResumeInsideTheFrameLoop) {
    int stage = 0;
    auto work = [&]() -> Task<void> {
        stage = 1;
        int value = co_await RunOnWorker([] { return 41; });
        stage = value + 1;
    };
    Task<void> task = work();
    EXPECT_EQ(stage, 1);
    for (int i = 0; i < 500 && !task.isDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.Step();
    }
    EXPECT_EQ(stage, 42);
}

namespace {

// Takes objects back at the end of the frame and notes what it got, as a pool would.
struct Taker : IObjectRecycler {
    Journal* journal = nullptr;
    std::vector<GameObject*> taken;
    void Recycle(GameObject& object) override {
        journal->push_back("recycled " + object.name() + (object.isDestroyed() ? " destroyed" : " whole"));
        taken.push_back(&object);
    }
};

}  // namespace

TEST_F(Lifecycle, ATreeDestroyedIntoARecyclerReadsAsDestroyedUntilTheFrameEndsThenComesBackWhole) {
    GameObject& ownerObject = world.CreateObject("owner");
    auto& owner = AddRecorder(ownerObject, journal, "owner");
    GameObject& copy = world.CreateObject("copy");
    GameObject& part = copy.CreateChild("part");
    AddRecorder(part, journal, "part");
    GameObject& other = world.CreateObject("other");
    engine.Step();
    Taker taker;
    taker.journal = &journal;
    journal.clear();

    world.DestroyInto(copy, taker, owner);
    world.Destroy(other);
    // Till the frame ends it is as good as destroyed: skipped by lookups and the frame's calls.
    EXPECT_TRUE(copy.isDestroyed());
    EXPECT_TRUE(part.isDestroyed());
    EXPECT_EQ(part.GetComponent<Recorder>(), nullptr);
    engine.Step();
    // In its turn among the destroyed, whole again, with no hook of a destroy.
    EXPECT_EQ(journal, (Journal{"owner:update", "recycled copy whole"}));
    ASSERT_EQ(taker.taken.size(), 1u);
    EXPECT_FALSE(part.isDestroyed());
    EXPECT_NE(part.GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(copy.activeSelf());

    // With its owner gone in the meantime, it is simply destroyed.
    Handle<GameObject> copyHandle(&copy);
    world.DestroyInto(copy, taker, owner);
    world.Destroy(ownerObject);
    engine.Step();
    EXPECT_FALSE(copyHandle);
    EXPECT_EQ(taker.taken.size(), 1u);
}

TEST_F(Lifecycle, ARenewedTreeStartsAgainAndUpdatesAfterEverythingMadeBeforeFromTheNextFrame) {
    GameObject& reused = world.CreateObject("reused");
    AddRecorder(reused, journal, "old");
    GameObject& later = world.CreateObject("later");
    AddRecorder(later, journal, "later");
    engine.Step();
    reused.SetActive(false);
    engine.Step();
    journal.clear();

    // Back in play as a new copy would be: it starts on the next frame and takes its turn
    // after the one made after it.
    world.Renew(reused);
    reused.SetActive(true);
    EXPECT_EQ(journal, (Journal{"old:enable"}));
    engine.Step();
    EXPECT_EQ(journal, (Journal{"old:enable", "old:start", "later:update", "old:update"}));

    // A live tree is left as it is.
    journal.clear();
    world.Renew(reused);
    engine.Step();
    EXPECT_EQ(journal, (Journal{"later:update", "old:update"}));
}

TEST_F(Lifecycle, ATemplateRegisteredAgainKeepsItsObjectAndCopiesFollowTheNewRecipe) {
    auto& registry = world.System<TemplateRegistry>();
    Template& first = registry.Register("Crate", [](GameObject& root) { root.CreateChild("Old"); });
    GameObject& oldCopy = first.Instantiate();
    GameObject* oldPrototype = &first.Prototype();
    const uint32_t version = first.version();

    Template& second = registry.Register("Crate", [](GameObject& root) { root.CreateChild("New"); });
    // Whoever points to the template (a theme, a pool) still points to a live one.
    EXPECT_EQ(&second, &first);
    EXPECT_NE(first.version(), version);
    EXPECT_EQ(oldCopy.sourceTemplate(), &first);
    EXPECT_EQ(oldCopy.sourceTemplateVersion(), version);
    GameObject& newCopy = first.Instantiate();
    EXPECT_NE(newCopy.FindChild("New"), nullptr);
    EXPECT_EQ(newCopy.FindChild("Old"), nullptr);
    EXPECT_EQ(newCopy.sourceTemplateVersion(), first.version());
    EXPECT_NE(first.Prototype().FindChild("New"), nullptr) << "the prototype follows the recipe";
    EXPECT_NE(&first.Prototype(), oldPrototype);
    EXPECT_EQ(world.CreateObject("plain").sourceTemplate(), nullptr);
}
