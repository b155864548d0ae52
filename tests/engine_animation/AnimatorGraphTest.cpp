/*
 * Tests how AnimatorGraph turns JSON into parameters, states and transitions, and how it reports
 * faulty content. The fixture registers a small behaviour type that the JSON can name, and removes
 * it after each test. One test reads a full graph and checks the results, one runs a table of
 * broken documents and checks each ContentError, and one loads from disk, then asks for the same
 * file once it is gone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "engine/animation/AnimatorGraph.h"
#include "engine/data/ContentError.h"
#include "engine/animation/StateBehaviourRegistry.h"

using namespace engine;

namespace {

// The behaviour the test documents name; it carries the one setting that the factory below reads
// and checks.
struct Counted : StateBehaviour {
    explicit Counted(int count) : count(count) {}
    int count;
};

// The registry is one shared instance, so what SetUp registers would stay visible to later tests
// if TearDown did not remove it.
struct GraphLoading : ::testing::Test {
    void SetUp() override {
        StateBehaviourRegistry::Instance().Register("Counted", [](const nlohmann::json& settings) {
            int count = settings.value("count", 1);
            // A plain exception, not a ContentError: the table below expects the loader to pass
            // this text on with the file and field added.
            if (count < 0) throw std::invalid_argument("count must not be negative");
            return std::make_unique<Counted>(count);
        });
    }
    void TearDown() override { StateBehaviourRegistry::Instance().Unregister("Counted"); }
};

}  // namespace

// The document is arranged so that defaults cannot pass by luck: the default state is not the
// first one, the events are out of time order, and a parameter and a state share the name "Hit".
TEST_F(GraphLoading, ReadsParametersStatesAndTransitions) {
    auto graph = AnimatorGraph::Parse(R"({
        "parameters": [{"name": "Moving", "type": "bool", "default": true},
                       {"name": "Speed", "type": "float", "default": 0.5},
                       {"name": "Variant", "type": "int", "default": 2},
                       {"name": "Hit", "type": "trigger"}],
        "defaultState": "Run",
        "states": [{"name": "Idle", "loop": true},
                   {"name": "Run", "length": 0.8, "loop": true, "speedParameter": "Speed",
                    "events": [{"name": "StepRight", "time": 0.75}, {"name": "StepLeft", "time": 0.25}],
                    "behaviours": ["Counted", {"type": "Counted", "count": 3}]},
                   {"name": "Hit", "length": 0.5}],
        "transitions": [{"from": "any", "to": "Hit", "conditions": [{"parameter": "Hit"}], "blend": 0.1},
                        {"from": "Hit", "to": "Run", "onStateEnd": true},
                        {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Variant", "mode": "greater", "value": 1}]}]
    })",
                                      "runner.json");
    // ASSERT here and before the other indexed reads, because a short list would make the indexing
    // below invalid.
    ASSERT_EQ(graph->parameters().size(), 4u);
    EXPECT_TRUE(graph->parameters()[0].defaultBool);
    EXPECT_FLOAT_EQ(graph->parameters()[1].defaultFloat, 0.5f);
    EXPECT_EQ(graph->parameters()[2].defaultInt, 2);
    EXPECT_EQ(graph->defaultState(), graph->FindState("Run"));

    const AnimatorState& run = graph->states()[graph->FindState("Run")];
    EXPECT_FLOAT_EQ(run.length, 0.8f);
    // The state holds the parameter in the form FindParameter returns, not its name.
    EXPECT_EQ(run.speedParameter, graph->FindParameter("Speed"));
    ASSERT_EQ(run.events.size(), 2u);
    // StepRight at 0.75 is written first, yet StepLeft at 0.25 must come out first.
    EXPECT_EQ(run.events[0].name, "StepLeft") << "events are kept in time order";
    ASSERT_EQ(run.behaviours.size(), 2u);
    // The fallback 0 differs from the written 3, so a lost setting fails the check.
    EXPECT_EQ(run.behaviours[1].settings.value("count", 0), 3);

    ASSERT_EQ(graph->anyStateTransitions().size(), 1u);
    // The any-state list holds indices into transitions(), as does the result of TransitionsFrom
    // below.
    const AnimatorTransition& toHit = graph->transitions()[graph->anyStateTransitions()[0]];
    EXPECT_EQ(toHit.conditions[0].mode, ConditionMode::TriggerSet) << "a trigger condition needs no mode";
    EXPECT_FLOAT_EQ(toHit.blendSeconds, 0.1f);
    const AnimatorTransition& back = graph->transitions()[graph->TransitionsFrom(graph->FindState("Hit"))[0]];
    // The document says only onStateEnd; the loader turns that into an exit time of 1.
    EXPECT_TRUE(back.hasExitTime);
    EXPECT_FLOAT_EQ(back.exitTime, 1.0f);
}

TEST_F(GraphLoading, FaultsNameTheFileAndTheField) {
    // One broken document, the path of the field to blame, and a piece of text the message must
    // contain.
    struct Case {
        const char* json;
        const char* field;
        const char* problem;
    };
    // Paths count from 0, so the second of two states named "A" is blamed at states[1].name. Where
    // a document declares a parameter or a second state, it does so to get past other checks and
    // reach the fault in question: a bool used as speedParameter must be "not a float", not
    // unknown. A bool condition without a mode is a fault, though a trigger's is not, and a
    // transition from "any" must have a condition.
    const Case cases[] = {
        {R"({"states": [{"name": "A"}], )", "", "malformed JSON"},
        {R"([1, 2])", "(document)", "expected an object"},
        {R"({})", "states", "missing"},
        {R"({"states": []})", "states", "at least one state"},
        {R"({"states": [{"length": 1}]})", "states[0].name", "missing"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1].name", "duplicate state"},
        {R"({"states": [{"name": "any"}]})", "states[0].name", "reserved"},
        {R"({"states": [{"name": "A", "length": 0}]})", "states[0].length", "greater than 0"},
        {R"({"states": [{"name": "A", "loop": "yes"}]})", "states[0].loop", "true or false"},
        {R"({"states": [{"name": "A", "speedParameter": "Nope"}]})", "states[0].speedParameter", "unknown parameter 'Nope'"},
        {R"({"parameters": [{"name": "B", "type": "bool"}], "states": [{"name": "A", "speedParameter": "B"}]})",
         "states[0].speedParameter", "not a float"},
        {R"({"states": [{"name": "A", "events": [{"name": "E", "time": 1.5}]}]})", "states[0].events[0].time", "between 0 and 1"},
        {R"({"states": [{"name": "A", "behaviours": ["Missing"]}]})", "states[0].behaviours[0]", "unknown behaviour 'Missing'"},
        {R"({"states": [{"name": "A", "behaviours": [{"type": "Counted", "count": -1}]}]})", "states[0].behaviours[0]",
         "count must not be negative"},
        {R"({"parameters": [{"name": "P", "type": "vector"}], "states": [{"name": "A"}]})", "parameters[0].type",
         "unknown parameter type"},
        {R"({"parameters": [{"name": "P", "type": "int"}, {"name": "P", "type": "bool"}], "states": [{"name": "A"}]})",
         "parameters[1].name", "duplicate parameter"},
        {R"({"parameters": [{"name": "P", "type": "int", "default": 1.5}], "states": [{"name": "A"}]})",
         "parameters[0].default", "integer"},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "defaultState", "unknown state 'B'"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B"}]})", "transitions[0].to", "unknown state 'B'"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "C", "to": "A"}]})", "transitions[0].from", "unknown state 'C'"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "Q", "mode": "true"}]}]})",
         "transitions[0].conditions[0].parameter", "unknown parameter 'Q'"},
        {R"({"parameters": [{"name": "B", "type": "bool"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "B", "mode": "greater", "value": 1}]}]})",
         "transitions[0].conditions[0].mode", "does not apply"},
        {R"({"parameters": [{"name": "B", "type": "bool"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "B"}]}]})",
         "transitions[0].conditions[0].mode", "missing"},
        {R"({"parameters": [{"name": "F", "type": "float"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "F", "mode": "less"}]}]})",
         "transitions[0].conditions[0].value", "missing"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "any", "to": "A"}]})", "transitions[0].conditions",
         "needs a condition"},
    };
    for (const Case& c : cases) {
        // Prints the document with any failure, as the cases share the same lines.
        SCOPED_TRACE(c.json);
        try {
            AnimatorGraph::Parse(c.json, "bad.json");
            // Records the failure without leaving the test, so the remaining cases still run. An
            // exception of another type is not caught here and would end the loop.
            ADD_FAILURE() << "loaded without complaint";
        } catch (const ContentError& error) {
            EXPECT_EQ(error.source(), "bad.json");
            EXPECT_EQ(error.field(), c.field);
            // File and field must be in the text as well as in the accessors, since the text may
            // be all that a reader of the log sees.
            std::string message = error.what();
            EXPECT_NE(message.find("bad.json"), std::string::npos) << message;
            EXPECT_NE(message.find(c.field), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
}

TEST_F(GraphLoading, LoadsFromFileAndReportsAMissingOne) {
    std::string path = ::testing::TempDir() + "animator_graph_test.json";
    {
        // The inner scope closes the file, so its contents are written out before LoadFile opens
        // it.
        std::ofstream file(path);
        file << R"({"states": [{"name": "Idle", "loop": true}]})";
    }
    auto graph = AnimatorGraph::LoadFile(path);
    EXPECT_EQ(graph->source(), path);
    EXPECT_EQ(graph->states()[0].name, "Idle");
    // Removing the file makes the same path serve as the missing one below.
    std::remove(path.c_str());

    try {
        AnimatorGraph::LoadFile(path);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const ContentError& error) {
        // The path is reported even though nothing could be read from it.
        EXPECT_EQ(error.source(), path);
        EXPECT_NE(std::string(error.what()).find("cannot open"), std::string::npos);
    }
}
