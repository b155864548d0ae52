#include "engine/animation/AnimatorGraph.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/animation/Animator.h"
#include "engine/animation/ContentError.h"
#include "engine/animation/StateBehaviourRegistry.h"

namespace engine {

namespace {

using nlohmann::json;

// Reads fields out of the document and turns every fault into a ContentError naming the field.
struct Reader {
    const std::string& source;

    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
        throw ContentError(source, field, problem);
    }

    static std::string Path(const std::string& parent, std::string_view key) {
        return parent.empty() ? std::string(key) : parent + "." + std::string(key);
    }
    static std::string Path(const std::string& parent, size_t index) {
        return parent + "[" + std::to_string(index) + "]";
    }

    const json* Optional(const json& object, std::string_view key) const {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }
    const json& Required(const json& object, std::string_view key, const std::string& parent) const {
        const json* value = Optional(object, key);
        if (!value) Fail(Path(parent, key), "missing");
        return *value;
    }
    std::string String(const json& value, const std::string& field) const {
        if (!value.is_string()) Fail(field, "expected a string");
        return value.get<std::string>();
    }
    std::string NonEmptyString(const json& value, const std::string& field) const {
        std::string text = String(value, field);
        if (text.empty()) Fail(field, "must not be empty");
        return text;
    }
    float Number(const json& value, const std::string& field) const {
        if (!value.is_number()) Fail(field, "expected a number");
        double number = value.get<double>();
        if (!std::isfinite(number)) Fail(field, "must be finite");
        return static_cast<float>(number);
    }
    bool Bool(const json& value, const std::string& field) const {
        if (!value.is_boolean()) Fail(field, "expected true or false");
        return value.get<bool>();
    }
    const json& Array(const json& value, const std::string& field) const {
        if (!value.is_array()) Fail(field, "expected an array");
        return value;
    }
    void Object(const json& value, const std::string& field) const {
        if (!value.is_object()) Fail(field, "expected an object");
    }
};

AnimatorParameterType ParseParameterType(const Reader& reader, const std::string& text, const std::string& field) {
    if (text == "bool") return AnimatorParameterType::Bool;
    if (text == "int") return AnimatorParameterType::Int;
    if (text == "float") return AnimatorParameterType::Float;
    if (text == "trigger") return AnimatorParameterType::Trigger;
    reader.Fail(field, "unknown parameter type '" + text + "' (bool, int, float or trigger)");
}

ConditionMode ParseMode(const Reader& reader, const std::string& text, AnimatorParameterType type,
                        const std::string& field) {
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
    for (const Entry& entry : k_Modes) {
        if (entry.name != text) continue;
        bool fits = type == T::Bool ? entry.bools : type == T::Trigger ? entry.triggers : entry.numbers;
        if (!fits) reader.Fail(field, "mode '" + text + "' does not apply to this parameter's type");
        return entry.mode;
    }
    reader.Fail(field, "unknown condition mode '" + text + "'");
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
        throw ContentError(source, "", std::string("malformed JSON: ") + error.what());
    }
    return FromJson(document, source);
}

std::shared_ptr<const AnimatorGraph> AnimatorGraph::FromJson(const json& document, const std::string& source) {
    Reader reader{source};
    reader.Object(document, "(document)");
    auto graph = std::make_shared<AnimatorGraph>();
    graph->m_Source = source;

    // Parameters.
    if (const json* list = reader.Optional(document, "parameters")) {
        reader.Array(*list, "parameters");
        for (size_t i = 0; i < list->size(); ++i) {
            const json& entry = (*list)[i];
            std::string at = Reader::Path("parameters", i);
            reader.Object(entry, at);
            AnimatorParameter parameter;
            parameter.name = reader.NonEmptyString(reader.Required(entry, "name", at), Reader::Path(at, "name"));
            parameter.type = ParseParameterType(reader, reader.String(reader.Required(entry, "type", at), Reader::Path(at, "type")),
                                                Reader::Path(at, "type"));
            parameter.hash = Animator::StringToHash(parameter.name);
            if (graph->FindParameter(parameter.name) >= 0)
                reader.Fail(Reader::Path(at, "name"), "duplicate parameter '" + parameter.name + "'");
            if (graph->FindParameter(parameter.hash) >= 0)
                reader.Fail(Reader::Path(at, "name"), "parameter '" + parameter.name + "' has the same hash as another");
            if (const json* value = reader.Optional(entry, "default")) {
                std::string field = Reader::Path(at, "default");
                switch (parameter.type) {
                    case AnimatorParameterType::Bool: parameter.defaultBool = reader.Bool(*value, field); break;
                    case AnimatorParameterType::Int:
                        if (!value->is_number_integer()) reader.Fail(field, "expected an integer");
                        parameter.defaultInt = value->get<int>();
                        break;
                    case AnimatorParameterType::Float: parameter.defaultFloat = reader.Number(*value, field); break;
                    case AnimatorParameterType::Trigger: reader.Fail(field, "a trigger has no default");
                }
            }
            graph->m_Parameters.push_back(std::move(parameter));
        }
    }

    // States (names first, so that transitions may name any of them).
    const json& states = reader.Array(reader.Required(document, "states", ""), "states");
    if (states.empty()) reader.Fail("states", "a graph needs at least one state");
    for (size_t i = 0; i < states.size(); ++i) {
        const json& entry = states[i];
        std::string at = Reader::Path("states", i);
        reader.Object(entry, at);
        AnimatorState state;
        state.name = reader.NonEmptyString(reader.Required(entry, "name", at), Reader::Path(at, "name"));
        if (state.name == k_AnyStateName) reader.Fail(Reader::Path(at, "name"), "'any' is reserved for any-state transitions");
        if (graph->FindState(state.name) >= 0) reader.Fail(Reader::Path(at, "name"), "duplicate state '" + state.name + "'");
        if (const json* length = reader.Optional(entry, "length")) {
            state.length = reader.Number(*length, Reader::Path(at, "length"));
            if (state.length <= 0.0f) reader.Fail(Reader::Path(at, "length"), "must be greater than 0");
        }
        if (const json* loop = reader.Optional(entry, "loop")) state.loop = reader.Bool(*loop, Reader::Path(at, "loop"));
        if (const json* speed = reader.Optional(entry, "speed")) state.speed = reader.Number(*speed, Reader::Path(at, "speed"));
        if (const json* name = reader.Optional(entry, "speedParameter")) {
            std::string field = Reader::Path(at, "speedParameter");
            std::string parameter = reader.String(*name, field);
            state.speedParameter = graph->FindParameter(parameter);
            if (state.speedParameter < 0) reader.Fail(field, "unknown parameter '" + parameter + "'");
            if (graph->m_Parameters[state.speedParameter].type != AnimatorParameterType::Float)
                reader.Fail(field, "parameter '" + parameter + "' is not a float");
        }
        if (const json* events = reader.Optional(entry, "events")) {
            std::string field = Reader::Path(at, "events");
            reader.Array(*events, field);
            for (size_t e = 0; e < events->size(); ++e) {
                std::string eventAt = Reader::Path(field, e);
                reader.Object((*events)[e], eventAt);
                AnimationEvent event;
                event.name = reader.NonEmptyString(reader.Required((*events)[e], "name", eventAt), Reader::Path(eventAt, "name"));
                event.normalizedTime = reader.Number(reader.Required((*events)[e], "time", eventAt), Reader::Path(eventAt, "time"));
                if (event.normalizedTime < 0.0f || event.normalizedTime > 1.0f)
                    reader.Fail(Reader::Path(eventAt, "time"), "must be between 0 and 1");
                state.events.push_back(std::move(event));
            }
            std::stable_sort(state.events.begin(), state.events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.normalizedTime < b.normalizedTime; });
        }
        if (const json* behaviours = reader.Optional(entry, "behaviours")) {
            std::string field = Reader::Path(at, "behaviours");
            reader.Array(*behaviours, field);
            for (size_t b = 0; b < behaviours->size(); ++b) {
                const json& definition = (*behaviours)[b];
                std::string behaviourAt = Reader::Path(field, b);
                AnimatorState::BehaviourEntry behaviour;
                if (definition.is_string()) {
                    behaviour.type = definition.get<std::string>();
                    behaviour.settings = json::object();
                } else if (definition.is_object()) {
                    behaviour.type = reader.NonEmptyString(reader.Required(definition, "type", behaviourAt), Reader::Path(behaviourAt, "type"));
                    behaviour.settings = definition;
                } else {
                    reader.Fail(behaviourAt, "expected a behaviour name or an object with \"type\"");
                }
                if (!StateBehaviourRegistry::Has(behaviour.type))
                    reader.Fail(behaviourAt, "unknown behaviour '" + behaviour.type + "'");
                // Build one now, so that bad settings fail here and not on some later frame.
                try {
                    if (!StateBehaviourRegistry::Create(behaviour.type, behaviour.settings))
                        reader.Fail(behaviourAt, "behaviour '" + behaviour.type + "' could not be made");
                } catch (const ContentError&) {
                    throw;
                } catch (const std::exception& error) {
                    reader.Fail(behaviourAt, "behaviour '" + behaviour.type + "': " + error.what());
                }
                state.behaviours.push_back(std::move(behaviour));
            }
        }
        graph->m_States.push_back(std::move(state));
    }
    graph->m_TransitionsByState.resize(graph->m_States.size());

    if (const json* name = reader.Optional(document, "defaultState")) {
        std::string text = reader.String(*name, "defaultState");
        graph->m_DefaultState = graph->FindState(text);
        if (graph->m_DefaultState < 0) reader.Fail("defaultState", "unknown state '" + text + "'");
    }

    // Transitions.
    if (const json* list = reader.Optional(document, "transitions")) {
        reader.Array(*list, "transitions");
        for (size_t i = 0; i < list->size(); ++i) {
            const json& entry = (*list)[i];
            std::string at = Reader::Path("transitions", i);
            reader.Object(entry, at);
            AnimatorTransition transition;
            std::string from = reader.NonEmptyString(reader.Required(entry, "from", at), Reader::Path(at, "from"));
            if (from != k_AnyStateName) {
                transition.from = graph->FindState(from);
                if (transition.from < 0) reader.Fail(Reader::Path(at, "from"), "unknown state '" + from + "'");
            }
            std::string to = reader.NonEmptyString(reader.Required(entry, "to", at), Reader::Path(at, "to"));
            transition.to = graph->FindState(to);
            if (transition.to < 0) reader.Fail(Reader::Path(at, "to"), "unknown state '" + to + "'");

            if (const json* conditions = reader.Optional(entry, "conditions")) {
                std::string field = Reader::Path(at, "conditions");
                reader.Array(*conditions, field);
                for (size_t c = 0; c < conditions->size(); ++c) {
                    const json& definition = (*conditions)[c];
                    std::string conditionAt = Reader::Path(field, c);
                    reader.Object(definition, conditionAt);
                    std::string name = reader.String(reader.Required(definition, "parameter", conditionAt), Reader::Path(conditionAt, "parameter"));
                    TransitionCondition condition;
                    condition.parameter = graph->FindParameter(name);
                    if (condition.parameter < 0)
                        reader.Fail(Reader::Path(conditionAt, "parameter"), "unknown parameter '" + name + "'");
                    AnimatorParameterType type = graph->m_Parameters[condition.parameter].type;
                    const json* mode = reader.Optional(definition, "mode");
                    if (!mode && type != AnimatorParameterType::Trigger)
                        reader.Fail(Reader::Path(conditionAt, "mode"), "missing");
                    condition.mode = mode ? ParseMode(reader, reader.String(*mode, Reader::Path(conditionAt, "mode")), type,
                                                      Reader::Path(conditionAt, "mode"))
                                          : ConditionMode::TriggerSet;
                    bool needsValue = type == AnimatorParameterType::Int || type == AnimatorParameterType::Float;
                    if (needsValue) {
                        std::string valueAt = Reader::Path(conditionAt, "value");
                        const json& value = reader.Required(definition, "value", conditionAt);
                        if (type == AnimatorParameterType::Int && !value.is_number_integer())
                            reader.Fail(valueAt, "expected an integer");
                        condition.threshold = reader.Number(value, valueAt);
                    }
                    transition.conditions.push_back(condition);
                }
            }
            if (const json* onEnd = reader.Optional(entry, "onStateEnd"))
                transition.hasExitTime = reader.Bool(*onEnd, Reader::Path(at, "onStateEnd"));
            if (const json* exitTime = reader.Optional(entry, "exitTime")) {
                transition.exitTime = reader.Number(*exitTime, Reader::Path(at, "exitTime"));
                if (transition.exitTime < 0.0f) reader.Fail(Reader::Path(at, "exitTime"), "must not be negative");
                transition.hasExitTime = true;
            }
            if (const json* blend = reader.Optional(entry, "blend")) {
                transition.blendSeconds = reader.Number(*blend, Reader::Path(at, "blend"));
                if (transition.blendSeconds < 0.0f) reader.Fail(Reader::Path(at, "blend"), "must not be negative");
            }
            if (const json* self = reader.Optional(entry, "canTransitionToSelf"))
                transition.canTransitionToSelf = reader.Bool(*self, Reader::Path(at, "canTransitionToSelf"));

            if (transition.from == AnimatorTransition::k_AnyState) {
                // From any state, a transition that always holds would fire on every frame.
                if (transition.conditions.empty())
                    reader.Fail(Reader::Path(at, "conditions"), "a transition from any state needs a condition");
                if (transition.hasExitTime) reader.Fail(Reader::Path(at, "onStateEnd"), "not allowed from any state");
            }
            int index = static_cast<int>(graph->m_Transitions.size());
            if (transition.from == AnimatorTransition::k_AnyState)
                graph->m_AnyStateTransitions.push_back(index);
            else
                graph->m_TransitionsByState[transition.from].push_back(index);
            graph->m_Transitions.push_back(std::move(transition));
        }
    }
    return graph;
}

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

int AnimatorGraph::FindParameter(int32_t hash) const {
    for (size_t i = 0; i < m_Parameters.size(); ++i)
        if (m_Parameters[i].hash == hash) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
