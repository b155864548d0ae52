/*
 * Checks the game's state machine by the exact order of calls it makes on its states. The states
 * write to one journal owned by the fixture, so a single comparison covers both which calls came
 * and how they interleave between states. BuildScene enables the manager, which already enters the
 * first state, so most tests clear the journal before the step they look at. Refused operations
 * are checked through the captured log, and the end-of-session report through a recording
 * analytics object.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/Consumable/Types/CoinMagnet.h"
#include "game/GameManager/GameManager.h"
#include "tests/support/CapturedLog.h"

using namespace game;
using namespace tarnwick_test;
using Journal = std::vector<std::string>;

namespace {

// A state that writes down what the manager does to it: "Loadout:enter(-)", "Game:exit(GameOver)".
class RecordingState : public AState {
public:
    // Doubles as the key: SwitchState, PushState and FindState look a state up by this text.
    std::string name;
    // Must be set before the manager is enabled, since the first Enter already writes through it
    // unchecked.
    Journal* journal = nullptr;

    void Enter(AState* from) override { Write("enter", from); }
    void Exit(AState* to) override { Write("exit", to); }
    void Tick() override { journal->push_back(name + ":tick"); }
    std::string GetName() const override { return name; }

private:
    // A null partner is written as "-", as on the very first entry, where no state came before.
    void Write(const char* what, AState* other) {
        journal->push_back(name + ":" + what + "(" + (other ? other->GetName() : "-") + ")");
    }
};
// Adds no behaviour; it exists for its type, by which the manager tells a run from other states.
class RunState : public RecordingState {};
// One level further down, to tell an exact type match from an "is a" check.
class PracticeRunState : public RunState {};

// Puts all events in one list in order of arrival. Custom events keep their own name, the others
// get a fixed one; the level number and the item's details are dropped.
class RecordingAnalytics : public IAnalytics {
public:
    std::vector<std::pair<std::string, AnalyticsParameters>> events;
    void CustomEvent(const std::string& name, const AnalyticsParameters& parameters) override {
        events.emplace_back(name, parameters);
    }
    void GameStarted(const AnalyticsParameters& parameters) override { events.emplace_back("gameStarted", parameters); }
    void LevelUp(int, const AnalyticsParameters& parameters) override { events.emplace_back("levelUp", parameters); }
    void GameOver(const AnalyticsParameters& parameters) override { events.emplace_back("gameOver", parameters); }
    void ItemAcquired(const ItemTransaction&) override { events.emplace_back("itemAcquired", AnalyticsParameters{}); }
};

struct StateMachine : ::testing::Test {
    // Declared before the engine, which is constructed on a reference to it.
    engine::World world;
    engine::Engine engine{world};
    Journal journal;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    GameManager* manager = nullptr;

    void SetUp() override { engine::Time::Reset(); }
    // The loaded catalogue is reached through static calls and would otherwise outlive a test's
    // local database.
    void TearDown() override { ConsumableDatabase::Unload(); }

    // Name and journal are filled in right after the component is added, which is early enough
    // only inside an assembly block.
    template <class State = RecordingState>
    State& AddState(engine::GameObject& object, std::string name) {
        auto& state = object.AddComponent<State>();
        state.name = std::move(name);
        state.journal = &journal;
        return state;
    }

    // The game scene as the scene code assembles it: states first, then the manager.
    void BuildScene(ConsumableDatabase* database = nullptr, bool withStates = true) {
        // Between Begin and End, added components are not enabled yet. Without the block the
        // manager would be enabled by AddComponent, before it has its states, database or
        // analytics.
        world.BeginAssembly();
        auto& statesObject = world.CreateObject("States");
        auto& root = world.CreateObject("GameManager");
        manager = &root.AddComponent<GameManager>();
        if (withStates) {
            // The first entry is the start state, so tests begin in "Loadout" with a stack one
            // deep.
            manager->states = {&AddState(statesObject, "Loadout"), &AddState<RunState>(statesObject, "Game"),
                               &AddState(statesObject, "GameOver")};
        }
        manager->m_ConsumableDatabase = database;
        manager->analytics = analytics;  // the run state's class comes from its registration
        world.EndAssembly();
    }
};

}  // namespace

TEST_F(StateMachine, EnablingEntersTheFirstStateAndLoadsTheCatalogue) {
    ConsumableDatabase database;
    // The catalogue holds templates, not live objects; the lookup at the end of the test finds
    // this one by the type its CoinMagnet component reports.
    database.consumbales = {&world.System<engine::TemplateRegistry>().Register(
        "Magnet", [](engine::GameObject& root) { root.AddComponent<CoinMagnet>(); })};
    BuildScene(&database);

    EXPECT_EQ(GameManager::instance(), manager);
    ASSERT_NE(manager->topState(), nullptr);
    EXPECT_EQ(manager->topState()->GetName(), "Loadout");
    EXPECT_EQ(manager->topState()->manager.Get(), manager);
    // The back link is set on every state up front: "GameOver" has it without ever having been
    // entered.
    EXPECT_EQ(manager->FindState("GameOver")->manager.Get(), manager);
    EXPECT_EQ(journal, Journal{"Loadout:enter(-)"});
    EXPECT_NE(ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG), nullptr);
}

TEST_F(StateMachine, OnlyTheTopStateTicksEachFrame) {
    BuildScene();
    journal.clear();
    engine.Step();
    manager->SwitchState("Game");
    engine.Step();
    // Two steps give two ticks, one on each side of the switch. The switch itself ticks nothing,
    // and "Game" gets no tick before its Enter.
    EXPECT_EQ(journal, (Journal{"Loadout:tick", "Loadout:exit(Game)", "Game:enter(Loadout)", "Game:tick"}));
}

TEST_F(StateMachine, SwitchingReplacesTheTopAndKeepsTheDepth) {
    BuildScene();
    journal.clear();
    manager->SwitchState("Game");
    // The old state exits before the new one enters, and each is told the other's name.
    EXPECT_EQ(journal, (Journal{"Loadout:exit(Game)", "Game:enter(Loadout)"}));
    EXPECT_EQ(manager->topState()->GetName(), "Game");

    // The depth is still one: a pop has nothing to go back to.
    CapturedLog log;
    journal.clear();
    // A switch that pushed instead of replacing would leave "Loadout" underneath, and this pop
    // would go back to it.
    manager->PopState();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't pop states, only one in stack."));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(manager->topState()->GetName(), "Game");
}

TEST_F(StateMachine, UnknownNamesChangeNothingAndAreLogged) {
    BuildScene();
    journal.clear();
    CapturedLog log;
    // The name has to be looked up before the top state is exited; otherwise the journal would
    // hold "Loadout:exit" with nothing entered after it.
    manager->SwitchState("Shop");
    manager->PushState("Pause");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't find the state named Shop"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't find the state named Pause"));
    EXPECT_TRUE(journal.empty()) << "the top state neither exits nor re-enters";
    EXPECT_EQ(manager->topState()->GetName(), "Loadout");
    EXPECT_EQ(manager->FindState("Shop"), nullptr);
}

TEST_F(StateMachine, PushThenPopReturnsToTheStateBelow) {
    BuildScene();
    journal.clear();
    manager->PushState("GameOver");
    manager->PopState();
    // A covered state gets a full Exit and later a full Enter, the same calls as in a switch, so
    // it can't tell being covered from being replaced.
    EXPECT_EQ(journal, (Journal{"Loadout:exit(GameOver)", "GameOver:enter(Loadout)", "GameOver:exit(Loadout)",
                                "Loadout:enter(GameOver)"}));
    EXPECT_EQ(manager->topState()->GetName(), "Loadout");
}

TEST_F(StateMachine, EnablingAgainRestartsFromTheFirstStateWithoutAnExit) {
    BuildScene();
    manager->SwitchState("GameOver");
    journal.clear();
    // Disabling writes no exit for "GameOver", and enabling drops the old stack, so "Loadout" is
    // entered with "-" and not with "GameOver".
    manager->gameObject().SetActive(false);
    manager->gameObject().SetActive(true);
    EXPECT_EQ(journal, Journal{"Loadout:enter(-)"});
    EXPECT_EQ(manager->topState()->GetName(), "Loadout");
    manager->PopState();  // still one deep
    EXPECT_EQ(manager->topState()->GetName(), "Loadout");
}

TEST_F(StateMachine, WithoutStatesEnablingLeavesTheStackEmpty) {
    BuildScene(nullptr, false);
    EXPECT_EQ(manager->topState(), nullptr);
    // A frame and a quit with no top state must both pass without touching one.
    engine.Step();
    world.BroadcastApplicationQuit();
    EXPECT_TRUE(analytics->events.empty()) << "no end-of-session event with an empty stack";
}

TEST_F(StateMachine, QuittingReportsWhetherARunWasUnderWay) {
    struct Case {
        const char* top;
        bool forceExit;
    };
    // All three rounds share one world and one analytics object, so each clears the events first
    // and removes its manager at the end.
    for (const Case& c : {Case{"Loadout", false}, Case{"Game", true}, Case{"GameOver", false}}) {
        SCOPED_TRACE(c.top);
        analytics->events.clear();
        BuildScene();
        manager->SwitchState(c.top);
        // Moves the clock on before the quit, so the timer has something to report.
        engine.Step(0.5f);
        world.BroadcastApplicationQuit();
        ASSERT_EQ(analytics->events.size(), 1u);
        const auto& [name, parameters] = analytics->events[0];
        EXPECT_EQ(name, "user_end_session");
        // std::get throws if the parameter holds another type, so this pins the type as well as
        // the value.
        EXPECT_EQ(std::get<bool>(parameters.at("force_exit")), c.forceExit);
        EXPECT_EQ(std::get<float>(parameters.at("timer")), static_cast<float>(engine::Time::realtimeSinceStartup()));
        // A manager left over from this round would also answer the next quit broadcast and make
        // two events where one is expected. The step lets the removal take effect.
        world.Destroy(manager->gameObject());
        engine.Step();
    }
}

TEST_F(StateMachine, ASubclassOfTheRunStateDoesNotCountAsARun) {
    world.BeginAssembly();
    auto& root = world.CreateObject("GameManager");
    manager = &root.AddComponent<GameManager>();
    // Named "Game" and derived from RunState, so a check by name or by dynamic_cast would take it
    // for a run.
    manager->states = {&AddState<PracticeRunState>(root, "Game")};
    manager->analytics = analytics;
    // Compared with the state's exact type: PracticeRunState is not RunState, hence force_exit is
    // false.
    manager->runStateType = typeid(RunState);
    world.EndAssembly();
    world.BroadcastApplicationQuit();
    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_FALSE(std::get<bool>(analytics->events[0].second.at("force_exit")));
}
