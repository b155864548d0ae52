/*
 * Builds a checked graph from JSON in which states, parameters and transitions refer to each other
 * by index instead of by name. LoadFile reads the text, Parse turns it into a document, and
 * FromJson does the building and the checking. The order in FromJson matters: states look up their
 * speed parameter among the parameters, and transitions look up both. A fault leaves by exception,
 * so a caller gets a complete graph or none. The finished graph is handed out as const, which
 * keeps the stored indices valid for the animators that share it.
 */
#include "engine/animation/AnimatorGraph.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/animation/Animator.h"
#include "engine/animation/StateBehaviourRegistry.h"
#include "engine/data/ContentError.h"
#include "engine/data/JsonFields.h"

namespace engine {

namespace {

using nlohmann::json;

std::string NonEmptyString(const JsonFields& fields, const char* key) {
    std::string text = fields.String(key);
    if (text.empty()) fields.Fail(key, "must not be empty");
    return text;
}

// The match is exact, so "Bool" is refused. Nothing is returned after the last line: this function
// and ParseMode both rely on Fail not coming back.
AnimatorParameterType ParseParameterType(const JsonFields& fields, const char* key) {
    const std::string text = fields.String(key);
    if (text == "bool") return AnimatorParameterType::Bool;
    if (text == "int") return AnimatorParameterType::Int;
    if (text == "float") return AnimatorParameterType::Float;
    if (text == "trigger") return AnimatorParameterType::Trigger;
    fields.Fail(key, "unknown parameter type '" + text + "' (bool, int, float or trigger)");
}

// Looks the mode up by name first and checks it against the parameter's type second, so a misspelt
// mode and a real mode on the wrong type give different errors.
ConditionMode ParseMode(const JsonFields& fields, const char* key, AnimatorParameterType type) {
    using T = AnimatorParameterType;
    struct Entry {
        std::string_view name;
        ConditionMode mode;
        bool bools, numbers, triggers;
    };
    static constexpr Entry k_Modes[] = {
        {"true", ConditionMode::IsTrue, true, false, false},
        {"false", ConditionMode::IsFalse, true, false, false},
        {"greater", ConditionMode::Greater, false, true, false},
        {"less", ConditionMode::Less, false, true, false},
        {"equals", ConditionMode::Equals, false, true, false},
        {"notEquals", ConditionMode::NotEquals, false, true, false},
        {"set", ConditionMode::TriggerSet, false, false, true},
    };
    const std::string text = fields.String(key);
    for (const Entry& entry : k_Modes) {
        if (entry.name != text) continue;
        // Int and Float share the `numbers` column. For example, "greater" on a bool finds its
        // entry, reads `bools` as false and fails, while on a float it passes.
        bool fits = type == T::Bool ? entry.bools : type == T::Trigger ? entry.triggers : entry.numbers;
        if (!fits) fields.Fail(key, "mode '" + text + "' does not apply to this parameter's type");
        return entry.mode;
    }
    fields.Fail(key, "unknown condition mode '" + text + "'");
}

// A whole number where the parameter is an int: the reader's numbers are floats.
void RequireInteger(const JsonFields& fields, const char* key) {
    // Goes by how the number is written in the JSON: 3 passes, but 3.0 is a floating-point value
    // to the parser and fails.
    if (!fields.Raw(key).is_number_integer()) fields.Fail(key, "expected an integer");
}

}  // namespace

std::shared_ptr<const AnimatorGraph> AnimatorGraph::LoadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ContentError(path, "", "cannot open the file");
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), path);
}

std::shared_ptr<const AnimatorGraph> AnimatorGraph::Parse(std::string_view text, const std::string& source) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        // The parser knows only the text, so its error is wrapped here to carry the name of the
        // source.
        throw ContentError(source, "", std::string("malformed JSON: ") + error.what());
    }
    return FromJson(document, source);
}

std::shared_ptr<const AnimatorGraph> AnimatorGraph::FromJson(const json& document, const std::string& source) {
    if (!document.is_object()) throw ContentError(source, "(document)", "expected an object");
    const JsonFields root(document, source);
    auto graph = std::make_shared<AnimatorGraph>();
    graph->m_Source = source;

    // Parameters.
    for (const JsonFields& entry : root.Objects("parameters")) {
        AnimatorParameter parameter;
        parameter.name = NonEmptyString(entry, "name");
        parameter.type = ParseParameterType(entry, "type");
        parameter.hash = Animator::StringToHash(parameter.name);
        // Both lookups see only the parameters added so far, since this one is pushed at the end
        // of the loop. Equal names also have equal hashes, so the name test goes first to give the
        // plainer message.
        if (graph->FindParameter(parameter.name) >= 0) entry.Fail("name", "duplicate parameter '" + parameter.name + "'");
        // Two different names can share a 32-bit id. A lookup by id returns the first match, so
        // the later parameter could never be reached that way.
        if (graph->FindParameter(parameter.hash) >= 0)
            entry.Fail("name", "parameter '" + parameter.name + "' has the same hash as another");
        if (entry.Has("default")) {
            switch (parameter.type) {
                case AnimatorParameterType::Bool: parameter.defaultBool = entry.Bool("default", false); break;
                case AnimatorParameterType::Int:
                    RequireInteger(entry, "default");
                    parameter.defaultInt = entry.Int("default");
                    break;
                case AnimatorParameterType::Float: parameter.defaultFloat = entry.Float("default"); break;
                case AnimatorParameterType::Trigger: entry.Fail("default", "a trigger has no default");
            }
        }
        graph->m_Parameters.push_back(std::move(parameter));
    }

    // States (names first, so that transitions may name any of them).
    const std::vector<JsonFields> states = root.Objects("states", true);
    // The default state index is 0 unless the file names another, so an empty list would leave it
    // pointing at nothing.
    if (states.empty()) root.Fail("states", "a graph needs at least one state");
    for (const JsonFields& entry : states) {
        AnimatorState state;
        state.name = NonEmptyString(entry, "name");
        // In a transition's "from" this word selects every state, so a state of that name could
        // not be told apart from it.
        if (state.name == k_AnyStateName) entry.Fail("name", "'any' is reserved for any-state transitions");
        if (graph->FindState(state.name) >= 0) entry.Fail("name", "duplicate state '" + state.name + "'");
        if (entry.Has("length")) {
            state.length = entry.Float("length");
            if (state.length <= 0.0f) entry.Fail("length", "must be greater than 0");
        }
        // The struct's own initial values serve as the fallbacks here, so the defaults are kept in
        // the header alone.
        state.loop = entry.Bool("loop", state.loop);
        state.speed = entry.Float("speed", state.speed);
        if (entry.Has("speedParameter")) {
            const std::string parameter = entry.String("speedParameter");
            state.speedParameter = graph->FindParameter(parameter);
            if (state.speedParameter < 0) entry.Fail("speedParameter", "unknown parameter '" + parameter + "'");
            if (graph->m_Parameters[state.speedParameter].type != AnimatorParameterType::Float)
                entry.Fail("speedParameter", "parameter '" + parameter + "' is not a float");
        }
        for (const JsonFields& eventFields : entry.Objects("events")) {
            AnimationEvent event;
            event.name = NonEmptyString(eventFields, "name");
            event.normalizedTime = eventFields.Float("time");
            if (event.normalizedTime < 0.0f || event.normalizedTime > 1.0f)
                eventFields.Fail("time", "must be between 0 and 1");
            state.events.push_back(std::move(event));
        }
        // Stable, so events at the same time keep their file order: times 0.9, 0.2, 0.9 become
        // 0.2, then the first 0.9, then the second.
        std::stable_sort(state.events.begin(), state.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.normalizedTime < b.normalizedTime; });
        if (entry.Has("behaviours")) {
            // Read raw because the list may mix bare names with objects. The index in `at` counts
            // from 0, so a fault in the third entry is reported at behaviours[2].
            const json& behaviours = entry.Raw("behaviours");
            if (!behaviours.is_array()) entry.Fail("behaviours", "expected a list");
            for (size_t b = 0; b < behaviours.size(); ++b) {
                const json& definition = behaviours[b];
                const std::string at = "behaviours[" + std::to_string(b) + "]";
                AnimatorState::BehaviourEntry behaviour;
                if (definition.is_string()) {
                    behaviour.type = definition.get<std::string>();
                    behaviour.settings = json::object();
                } else if (definition.is_object()) {
                    behaviour.type = NonEmptyString(JsonFields(definition, source, entry.FieldPath(at)), "type");
                    // The whole object is kept, "type" included. A bare name gets an empty object
                    // instead, so Create receives an object in both cases.
                    behaviour.settings = definition;
                } else {
                    entry.Fail(at, "expected a behaviour name or an object with \"type\"");
                }
                if (!StateBehaviourRegistry::Instance().Has(behaviour.type)) entry.Fail(at, "unknown behaviour '" + behaviour.type + "'");
                // Build one now, so that bad settings fail here and not on some later frame.
                try {
                    // The instance is dropped at once; only the type and settings are stored, from
                    // which each animator gets instances of its own.
                    if (!StateBehaviourRegistry::Instance().Create(behaviour.type, behaviour.settings))
                        entry.Fail(at, "behaviour '" + behaviour.type + "' could not be made");
                } catch (const ContentError&) {
                    // Such an error already names its source and field, as does the one from the
                    // Fail just above. Passing it on unchanged keeps the handler below from
                    // wrapping it again.
                    throw;
                } catch (const std::exception& error) {
                    entry.Fail(at, "behaviour '" + behaviour.type + "': " + error.what());
                }
                state.behaviours.push_back(std::move(behaviour));
            }
        }
        graph->m_States.push_back(std::move(state));
    }
    // Sized once all states are known. A state with no way out keeps an empty list, so
    // TransitionsFrom works for every state index.
    graph->m_TransitionsByState.resize(graph->m_States.size());

    if (root.Has("defaultState")) {
        const std::string text = root.String("defaultState");
        graph->m_DefaultState = graph->FindState(text);
        if (graph->m_DefaultState < 0) root.Fail("defaultState", "unknown state '" + text + "'");
    }

    // Transitions.
    for (const JsonFields& entry : root.Objects("transitions")) {
        AnimatorTransition transition;
        const std::string from = NonEmptyString(entry, "from");
        // "any" leaves `from` at k_AnyState, which is -1, the same value FindState returns for an
        // unknown name. The check inside is therefore essential: without it a misspelt state would
        // quietly become an any-state transition.
        if (from != k_AnyStateName) {
            transition.from = graph->FindState(from);
            if (transition.from < 0) entry.Fail("from", "unknown state '" + from + "'");
        }
        const std::string to = NonEmptyString(entry, "to");
        transition.to = graph->FindState(to);
        if (transition.to < 0) entry.Fail("to", "unknown state '" + to + "'");

        for (const JsonFields& condition : entry.Objects("conditions")) {
            const std::string name = condition.String("parameter");
            TransitionCondition parsed;
            parsed.parameter = graph->FindParameter(name);
            if (parsed.parameter < 0) condition.Fail("parameter", "unknown parameter '" + name + "'");
            const AnimatorParameterType type = graph->m_Parameters[parsed.parameter].type;
            if (!condition.Has("mode") && type != AnimatorParameterType::Trigger) condition.Fail("mode", "is missing");
            // Only a trigger can get here without a mode, as the line above refuses the other
            // types, and "set" is the one mode a trigger has.
            parsed.mode = condition.Has("mode") ? ParseMode(condition, "mode", type) : ConditionMode::TriggerSet;
            if (type == AnimatorParameterType::Int || type == AnimatorParameterType::Float) {
                // An int can never equal 2.5, so fractional thresholds are refused for ints. Bools
                // and triggers skip this block and keep a threshold of 0.
                if (type == AnimatorParameterType::Int) RequireInteger(condition, "value");
                parsed.threshold = condition.Float("value");
            }
            transition.conditions.push_back(parsed);
        }
        transition.hasExitTime = entry.Bool("onStateEnd", transition.hasExitTime);
        if (entry.Has("exitTime")) {
            transition.exitTime = entry.Float("exitTime");
            if (transition.exitTime < 0.0f) entry.Fail("exitTime", "must not be negative");
            // Giving an exit time switches the wait on, even beside "onStateEnd": false. With
            // "onStateEnd" alone the exit time stays 1, the end of the first cycle. Values above 1
            // are accepted, because normalised time keeps growing over the loops: 2.5 is halfway
            // through the third.
            transition.hasExitTime = true;
        }
        if (entry.Has("blend")) {
            transition.blendSeconds = entry.Float("blend");
            if (transition.blendSeconds < 0.0f) entry.Fail("blend", "must not be negative");
        }
        transition.canTransitionToSelf = entry.Bool("canTransitionToSelf", transition.canTransitionToSelf);

        if (transition.from == AnimatorTransition::k_AnyState) {
            // From any state, a transition that always holds would fire on every frame.
            if (transition.conditions.empty()) entry.Fail("conditions", "a transition from any state needs a condition");
            // Tested after both keys are read, since "exitTime" sets this flag as well as
            // "onStateEnd".
            if (transition.hasExitTime) entry.Fail("onStateEnd", "not allowed from any state");
        }
        // Taken before the push, so it is the position this transition will get. The lists fill in
        // file order, which is the order of priority when several transitions could fire.
        int index = static_cast<int>(graph->m_Transitions.size());
        if (transition.from == AnimatorTransition::k_AnyState)
            graph->m_AnyStateTransitions.push_back(index);
        else
            graph->m_TransitionsByState[transition.from].push_back(index);
        graph->m_Transitions.push_back(std::move(transition));
    }
    return graph;
}

// Exact match by linear search, -1 when absent. During loading it sees only the states added so
// far, which is how duplicates are found.
int AnimatorGraph::FindState(std::string_view name) const {
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorGraph::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < m_Parameters.size(); ++i)
        if (m_Parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// At most one parameter can match, because FromJson refuses a second one with the same hash.
int AnimatorGraph::FindParameter(int32_t hash) const {
    for (size_t i = 0; i < m_Parameters.size(); ++i)
        if (m_Parameters[i].hash == hash) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
