#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

enum class AnimatorParameterType { Bool, Int, Float, Trigger };

struct AnimatorParameter {
    std::string name;
    int32_t hash = 0;  // Animator::StringToHash(name)
    AnimatorParameterType type = AnimatorParameterType::Bool;
    // The default, in the field of its type.
    bool defaultBool = false;
    int defaultInt = 0;
    float defaultFloat = 0.0f;
};

// A callback point inside a state: listeners hear `name` when the state's normalised time
// passes `normalizedTime` (once per loop for looping states).
struct AnimationEvent {
    std::string name;
    float normalizedTime = 0.0f;
};

struct AnimatorState {
    std::string name;
    float length = 1.0f;  // seconds of one cycle at speed 1
    bool loop = false;
    float speed = 1.0f;
    int speedParameter = -1;  // index of a float parameter that multiplies `speed`, or -1
    std::vector<AnimationEvent> events;  // sorted by normalisedTime
    struct BehaviourEntry {
        std::string type;
        nlohmann::json settings;  // the entry's object, empty for a bare name
    };
    std::vector<BehaviourEntry> behaviours;
};

enum class ConditionMode { IsTrue, IsFalse, Greater, Less, Equals, NotEquals, TriggerSet };

struct TransitionCondition {
    int parameter = -1;  // index into AnimatorGraph::parameters
    ConditionMode mode = ConditionMode::IsTrue;
    float threshold = 0.0f;  // for Greater/Less/Equals/NotEquals (ints compare exactly)
};

struct AnimatorTransition {
    static constexpr int k_AnyState = -1;
    int from = k_AnyState;  // state index, or k_AnyState
    int to = 0;
    std::vector<TransitionCondition> conditions;  // all must hold
    bool hasExitTime = false;  // also wait for normalised time >= exitTime ("on state end")
    float exitTime = 1.0f;
    float blendSeconds = 0.0f;  // recorded as transition progress; the pose blend is the renderer's
    bool canTransitionToSelf = false;  // any-state transitions only
};

// An animator controller: parameters, states and transitions, shared by every animator that
// plays it. Graphs come from content files; see Parse for the format.
class AnimatorGraph {
public:
    // Loads a graph file. Throws ContentError naming the file and the field on any fault.
    static std::shared_ptr<const AnimatorGraph> LoadFile(const std::string& path);
    // Parses graph text; `source` names it in errors.
    //   {
    //     "parameters": [{"name": "Moving", "type": "bool|int|float|trigger", "default": false}],
    //     "defaultState": "Idle",                      (optional; the first state otherwise)
    //     "states": [{"name": "Jumping", "length": 0.6, "loop": false, "speed": 1,
    //                 "speedParameter": "JumpSpeed", "behaviours": ["Name" | {"type": "Name", ...}],
    //                 "events": [{"name": "Land", "time": 0.9}]}],
    //     "transitions": [{"from": "Running" | "any", "to": "Jumping",
    //                      "conditions": [{"parameter": "Jumping", "mode": "true"}],
    //                      "onStateEnd": false, "exitTime": 1, "blend": 0.1,
    //                      "canTransitionToSelf": false}]
    //   }
    // Condition modes: bool "true"/"false"; int and float "greater"/"less"/"equals"/"notEquals"
    // with "value"; trigger "set" (the default for triggers; the transition consumes it).
    static std::shared_ptr<const AnimatorGraph> Parse(std::string_view text, const std::string& source);
    static std::shared_ptr<const AnimatorGraph> FromJson(const nlohmann::json& document, const std::string& source);

    static constexpr std::string_view k_AnyStateName = "any";

    const std::string& source() const { return m_Source; }
    const std::vector<AnimatorParameter>& parameters() const { return m_Parameters; }
    const std::vector<AnimatorState>& states() const { return m_States; }
    const std::vector<AnimatorTransition>& transitions() const { return m_Transitions; }
    int defaultState() const { return m_DefaultState; }

    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;
    int FindParameter(int32_t hash) const;
    // Transitions leaving a state (any-state ones are listed by anyStateTransitions).
    const std::vector<int>& TransitionsFrom(int state) const { return m_TransitionsByState[state]; }
    const std::vector<int>& anyStateTransitions() const { return m_AnyStateTransitions; }

private:
    std::string m_Source;
    std::vector<AnimatorParameter> m_Parameters;
    std::vector<AnimatorState> m_States;
    std::vector<AnimatorTransition> m_Transitions;
    std::vector<std::vector<int>> m_TransitionsByState;
    std::vector<int> m_AnyStateTransitions;
    int m_DefaultState = 0;
};

}  // namespace engine
