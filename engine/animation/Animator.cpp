/*
 * Runs a state machine for a game object from a shared read-only graph, keeping the parameter
 * values, current state, playback time and blend progress here. Advance drives it: it enters the
 * first state if needed, moves time, fires the events passed, runs update hooks, advances the
 * blend, then tries transitions and applies a waiting Play. Both Play and transitions go through
 * ChangeState, which runs exit and enter hooks. While m_HookDepth is above zero, SetGraph is
 * refused and Play is only recorded, so hooks cannot pull the state from under the code calling
 * them.
 */
#include "engine/animation/Animator.h"

#include <cmath>

#include "engine/animation/AnimatorSystem.h"
#include "engine/animation/StateBehaviourRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Getters that return a reference need a string that outlives the call when there is no state to
// name.
const std::string k_NoName;

const char* TypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

}  // namespace

Animator::~Animator() = default;

int32_t Animator::StringToHash(std::string_view name) {
    // FNV-1a: cheap, stable across runs and platforms.
    uint32_t hash = 2166136261u;
    // Unsigned bytes keep the hash the same where plain char is signed; sign extension would
    // otherwise set the upper 24 bits for bytes above 127.
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    // Keeps the bit pattern, so a valid id may be negative and the sign must not be read as an
    // error.
    return static_cast<int32_t>(hash);
}

// Drops the behaviours of the old graph, including those given to AddStateBehaviour, so these must
// be added again afterwards. A null graph is accepted and leaves the animator with no state.
void Animator::SetGraph(std::shared_ptr<const AnimatorGraph> graph) {
    if (m_HookDepth > 0) {
        Log::Error("Animator on '" + gameObject().Path() + "': the graph cannot change inside a state behaviour");
        return;
    }
    m_Graph = std::move(graph);
    m_Behaviours.clear();
    if (m_Graph) {
        const auto& states = m_Graph->states();
        // Behaviours sit in one flat list tagged with their state index, and hooks run in list
        // order. A definition for which the registry creates nothing is skipped.
        for (size_t s = 0; s < states.size(); ++s)
            for (const auto& definition : states[s].behaviours)
                if (auto behaviour = StateBehaviourRegistry::Instance().Create(definition.type, definition.settings))
                    m_Behaviours.push_back({static_cast<int>(s), std::move(behaviour)});
    }
    Rebind();
}

// Runs no exit hooks and keeps the behaviours. Clearing m_Entered makes the next Advance run the
// enter hooks of the default state. A state index of -1 means there is no graph state to use, and
// a blend progress of 1 means no blend is running.
void Animator::Rebind() {
    ResetValues();
    m_State = m_Graph ? m_Graph->defaultState() : -1;
    m_Entered = false;
    m_NormalizedTime = 0.0f;
    m_BlendFrom = -1;
    m_BlendSeconds = 0.0f;
    m_BlendProgress = 1.0f;
    m_PendingPlay = -1;
    m_ResetOnEnable = false;
}

// Rebuilds m_Values in the order of the graph's parameters. Conditions, speed parameters and
// ResolveParameter all index it by that order, so the two lists must stay the same length.
void Animator::ResetValues() {
    m_Values.clear();
    if (!m_Graph) return;
    for (const auto& parameter : m_Graph->parameters())
        m_Values.push_back({parameter.defaultBool, parameter.defaultInt, parameter.defaultFloat});
}

// Turns an id into an index into m_Values. An unknown id or a type mismatch logs a warning and
// gives -1, on which setters do nothing and getters return false or zero.
int Animator::ResolveParameter(int32_t id, AnimatorParameterType type, const char* operation) const {
    int index = m_Graph ? m_Graph->FindParameter(id) : -1;
    if (index < 0) {
        Log::Warning("Animator on '" + gameObject().Path() + "': " + operation + " of a parameter that does not exist (id " +
                     std::to_string(id) + ")");
        return -1;
    }
    const AnimatorParameter& parameter = m_Graph->parameters()[index];
    if (parameter.type != type) {
        Log::Warning("Animator on '" + gameObject().Path() + "': " + operation + " of '" + parameter.name + "', which is a " +
                     TypeName(parameter.type));
        return -1;
    }
    return index;
}

void Animator::SetBool(int32_t id, bool value) {
    if (int i = ResolveParameter(id, AnimatorParameterType::Bool, "SetBool"); i >= 0) m_Values[i].b = value;
}
void Animator::SetInteger(int32_t id, int value) {
    if (int i = ResolveParameter(id, AnimatorParameterType::Int, "SetInteger"); i >= 0) m_Values[i].i = value;
}
void Animator::SetFloat(int32_t id, float value) {
    if (int i = ResolveParameter(id, AnimatorParameterType::Float, "SetFloat"); i >= 0) m_Values[i].f = value;
}
// A trigger uses the same field as a bool, but stays set only until a transition that tests it
// fires, ResetTrigger clears it or the values are reset.
void Animator::SetTrigger(int32_t id) {
    if (int i = ResolveParameter(id, AnimatorParameterType::Trigger, "SetTrigger"); i >= 0) m_Values[i].b = true;
}
void Animator::ResetTrigger(int32_t id) {
    if (int i = ResolveParameter(id, AnimatorParameterType::Trigger, "ResetTrigger"); i >= 0) m_Values[i].b = false;
}
bool Animator::GetBool(int32_t id) const {
    int i = ResolveParameter(id, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && m_Values[i].b;
}
int Animator::GetInteger(int32_t id) const {
    int i = ResolveParameter(id, AnimatorParameterType::Int, "GetInteger");
    return i >= 0 ? m_Values[i].i : 0;
}
float Animator::GetFloat(int32_t id) const {
    int i = ResolveParameter(id, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? m_Values[i].f : 0.0f;
}
bool Animator::IsTriggerSet(int32_t id) const {
    int i = ResolveParameter(id, AnimatorParameterType::Trigger, "IsTriggerSet");
    return i >= 0 && m_Values[i].b;
}
bool Animator::HasParameter(std::string_view name) const { return m_Graph && m_Graph->FindParameter(name) >= 0; }

// The reference points into the graph, so it must not be held across a SetGraph. A state index of
// zero or more implies that m_Graph is set.
const std::string& Animator::currentStateName() const {
    return m_State >= 0 ? m_Graph->states()[m_State].name : k_NoName;
}

bool Animator::IsInState(std::string_view stateName) const { return m_State >= 0 && currentStateName() == stateName; }

float Animator::currentStateLength() const { return m_State >= 0 ? m_Graph->states()[m_State].length : 0.0f; }

const std::string& Animator::blendFromStateName() const {
    return m_BlendFrom >= 0 ? m_Graph->states()[m_BlendFrom].name : k_NoName;
}

// A behaviour added to a state that is already entered gets updates but no OnStateEnter until that
// state is entered again.
void Animator::AddStateBehaviour(std::string_view stateName, std::unique_ptr<StateBehaviour> behaviour) {
    int state = m_Graph ? m_Graph->FindState(stateName) : -1;
    if (state < 0 || !behaviour) {
        Log::Warning("Animator on '" + gameObject().Path() + "': no state '" + std::string(stateName) + "' for a behaviour");
        return;
    }
    m_Behaviours.push_back({state, std::move(behaviour)});
}

ListenerId Animator::AddEventListener(EventListener listener) {
    const ListenerId id{m_NextListenerId++};
    m_EventListeners.emplace_back(id, std::move(listener));
    return id;
}

// The emptied slots are removed at the end of FireEvents, once its index loops are done.
void Animator::RemoveEventListener(ListenerId id) {
    // Cleared, not erased: a listener may remove itself while events are being delivered.
    for (auto& [listenerId, listener] : m_EventListeners)
        if (listenerId == id) listener = nullptr;
}

// Outside a hook the change happens at once, without a blend. Inside one it waits, and a later
// request replaces an earlier one. Playing the current state restarts it, with its exit and enter
// hooks.
void Animator::Play(std::string_view stateName, float normalizedTime) {
    int state = m_Graph ? m_Graph->FindState(stateName) : -1;
    if (state < 0) {
        Log::Warning("Animator on '" + gameObject().Path() + "': Play of a state that does not exist: '" +
                     std::string(stateName) + "'");
        return;
    }
    m_PendingPlay = state;
    m_PendingPlayTime = normalizedTime;
    if (m_HookDepth == 0) ApplyPendingPlay();
}

void Animator::ApplyPendingPlay() {
    // A hook of the new state may ask for yet another state; a few rounds settle any sane graph.
    for (int round = 0; round < 8 && m_PendingPlay >= 0; ++round) {
        // The request is taken and cleared before ChangeState, so a value found there afterwards
        // is a new one made by a hook. What is still waiting after eight rounds is dropped.
        int target = m_PendingPlay;
        m_PendingPlay = -1;
        ChangeState(target, m_PendingPlayTime, 0.0f);
    }
    m_PendingPlay = -1;
}

// The count is taken first, so a behaviour added by a hook is not run in the same pass. Indexing
// rather than iterators survives the list growing.
void Animator::RunEnter(int state) {
    HookScope scope(*this);
    size_t count = m_Behaviours.size();
    for (size_t i = 0; i < count && i < m_Behaviours.size(); ++i)
        if (m_Behaviours[i].state == state) m_Behaviours[i].behaviour->OnStateEnter(*this);
}

void Animator::RunExit(int state) {
    HookScope scope(*this);
    size_t count = m_Behaviours.size();
    for (size_t i = 0; i < count && i < m_Behaviours.size(); ++i)
        if (m_Behaviours[i].state == state) m_Behaviours[i].behaviour->OnStateExit(*this);
}

// m_Entered is set before the hooks run, so a later state change knows it owes this state an exit.
// The equal from and to times fire only events placed exactly at the start time.
void Animator::EnterFirstState() {
    int state = m_State;
    m_Entered = true;
    RunEnter(state);
    if (m_State == state) FireEvents(m_Graph->states()[state], m_NormalizedTime, m_NormalizedTime, true);
}

// Exit hooks run while m_State still names the old state; enter hooks see the new state, time and
// blend already set. A state that was never entered gets no exit, as when Play directly follows
// SetGraph. m_BlendFrom keeps naming the old state after the blend has ended.
void Animator::ChangeState(int target, float normalizedTime, float blendSeconds) {
    int old = m_State;
    if (m_Entered && old >= 0) RunExit(old);
    m_BlendFrom = old;
    m_BlendSeconds = blendSeconds;
    m_BlendProgress = blendSeconds > 0.0f ? 0.0f : 1.0f;
    m_State = target;
    m_NormalizedTime = normalizedTime;
    m_Entered = true;
    RunEnter(target);
    // Events placed exactly at the entry time fire as the state is entered.
    if (m_State == target) FireEvents(m_Graph->states()[target], normalizedTime, normalizedTime, true);
}

// All conditions must hold, so a transition without conditions always passes. Parameter indices
// come from the graph and are used unchecked.
bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
    for (const TransitionCondition& condition : transition.conditions) {
        const Value& value = m_Values[condition.parameter];
        bool isInt = m_Graph->parameters()[condition.parameter].type == AnimatorParameterType::Int;
        float number = isInt ? static_cast<float>(value.i) : value.f;
        bool holds = false;
        switch (condition.mode) {
            case ConditionMode::IsTrue: holds = value.b; break;
            case ConditionMode::IsFalse: holds = !value.b; break;
            case ConditionMode::TriggerSet: holds = value.b; break;
            case ConditionMode::Greater: holds = number > condition.threshold; break;
            case ConditionMode::Less: holds = number < condition.threshold; break;
            case ConditionMode::Equals:
                // An Int compares with the threshold cut to a whole number, while Greater and Less
                // compare as floats: a value of 2 with threshold 2.9 satisfies both Equals and
                // Less.
                holds = isInt ? value.i == static_cast<int>(condition.threshold) : number == condition.threshold;
                break;
            case ConditionMode::NotEquals:
                holds = isInt ? value.i != static_cast<int>(condition.threshold) : number != condition.threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// Fires at most one transition, the first that qualifies, with any-state transitions tried before
// those of the current state and without regard to exit time. The argument is the normalized time
// before this frame's step.
bool Animator::TryTransitions(float before) {
    const AnimatorState& state = m_Graph->states()[m_State];
    auto exitTimeReached = [&](const AnimatorTransition& transition) {
        if (!transition.hasExitTime) return true;
        float now = m_NormalizedTime;
        float exit = transition.exitTime;
        // A held (non-looping) state stays ended; a looping one passes its exit point once per loop.
        if (!state.loop) return now >= exit;
        // With exit 0.75, a step from 0.7 to 0.8 changes the floor from -1 to 0 and passes; 0.8 to
        // 0.9 stays at 0 and does not; 1.7 to 1.8 passes again. The first test rejects crossings
        // in loops before an exit time above 1. If the conditions fail in the passing frame, the
        // transition waits for the next loop.
        return now >= exit && std::floor(now - exit) != std::floor(before - exit);
    };
    auto fire = [&](const AnimatorTransition& transition) {
        // Only triggers this transition tests are used up, and before ChangeState, so its hooks
        // already see them cleared.
        for (const TransitionCondition& condition : transition.conditions)
            if (condition.mode == ConditionMode::TriggerSet) m_Values[condition.parameter].b = false;
        ChangeState(transition.to, 0.0f, transition.blendSeconds);
    };
    const auto& transitions = m_Graph->transitions();
    for (int index : m_Graph->anyStateTransitions()) {
        const AnimatorTransition& transition = transitions[index];
        // Without this, a condition that stays true would restart the state every frame.
        if (transition.to == m_State && !transition.canTransitionToSelf) continue;
        if (ConditionsHold(transition)) {
            fire(transition);
            return true;
        }
    }
    for (int index : m_Graph->TransitionsFrom(m_State)) {
        const AnimatorTransition& transition = transitions[index];
        if (exitTimeReached(transition) && ConditionsHold(transition)) {
            fire(transition);
            return true;
        }
    }
    return false;
}

// Covers times after from up to and including to, so consecutive frames neither miss nor repeat an
// event; includeFrom adds the start point on entry. Looping time is not wrapped, so 2.25 is a
// quarter into the third loop.
void Animator::FireEvents(const AnimatorState& state, float from, float to, bool includeFrom) {
    if (state.events.empty() || m_EventListeners.empty()) return;
    auto deliver = [&](const AnimationEvent& event) {
        HookScope scope(*this);
        for (size_t i = 0; i < m_EventListeners.size(); ++i)
            if (m_EventListeners[i].second) {
                // The copy keeps the callable alive if it clears its own slot, or if adding a
                // listener reallocates the list. The loop reads the live size, so a listener added
                // here also gets this event.
                EventListener listener = m_EventListeners[i].second;  // may remove itself
                listener(*this, event.name);
            }
    };
    if (state.loop && to - from >= 1.0f) {
        // A whole loop or more in one frame: each event once.
        for (const AnimationEvent& event : state.events) deliver(event);
    } else {
        float firstCycle = state.loop ? std::floor(from) : 0.0f;
        float lastCycle = state.loop ? std::floor(to) : 0.0f;
        // For a looping step from 0.9 to 1.1 the cycles are 0 and 1: an event at 0.95 fires in the
        // first, and one at 0.05 fires in the second as 1.05.
        for (float cycle = firstCycle; cycle <= lastCycle; cycle += 1.0f)
            for (const AnimationEvent& event : state.events) {
                float at = cycle + event.normalizedTime;
                if ((at > from || (includeFrom && at == from)) && at <= to) deliver(event);
            }
    }
    std::erase_if(m_EventListeners, [](const auto& entry) { return !entry.second; });
}

void Animator::Advance(float deltaSeconds) {
    if (!m_Graph || m_State < 0) return;
    auto graph = m_Graph;  // kept alive for this call whatever the hooks do
    if (!m_Entered) EnterFirstState();

    const AnimatorState& state = graph->states()[m_State];
    float rate = m_Speed * state.speed;
    if (state.speedParameter >= 0) rate *= m_Values[state.speedParameter].f;
    if (!(rate > 0.0f)) rate = 0.0f;  // plays forward only; NaN stands still
    float before = m_NormalizedTime;
    // Normalized time counts lengths of the state: half a second at rate 1 in a two-second state
    // adds 0.25.
    m_NormalizedTime += deltaSeconds * rate / state.length;
    FireEvents(state, before, m_NormalizedTime, false);

    // Remembered because before belongs to this state; if a hook leaves another one current,
    // transitions are not tried this frame.
    int current = m_State;
    {
        HookScope scope(*this);
        size_t count = m_Behaviours.size();
        for (size_t i = 0; i < count && i < m_Behaviours.size(); ++i)
            if (m_Behaviours[i].state == current) m_Behaviours[i].behaviour->OnStateUpdate(*this, deltaSeconds);
    }

    if (m_BlendProgress < 1.0f) {
        // Blends run on the frame's seconds, unaffected by playback speed: 0.05 s of a 0.2 s blend
        // adds 0.25. A blend started by a transition below first advances in the next frame.
        m_BlendProgress = m_BlendSeconds > 0.0f ? m_BlendProgress + deltaSeconds / m_BlendSeconds : 1.0f;
        if (m_BlendProgress > 1.0f) m_BlendProgress = 1.0f;
    }

    // A Play requested by a hook wins over transitions. The new state starts at time zero; the
    // rest of this frame's step is not carried over.
    if (m_PendingPlay < 0 && m_State == current) TryTransitions(before);
    // Also picks up a Play requested by the hooks of a transition that has just fired.
    ApplyPendingPlay();
}

void Animator::OnEnable() {
    // The reset precedes registration, so the system does not meet the old state.
    if (m_ResetOnEnable) Rebind();
    m_System = &World::Current().System<AnimatorSystem>();
    m_System->Register(*this);
}

void Animator::OnDisable() {
    if (m_System) m_System->Unregister(*this);
    m_System = nullptr;
    // The reset waits for the next enable, so state and parameters can still be read while
    // disabled.
    if (!keepStateOnDisable) m_ResetOnEnable = true;
}

}  // namespace engine
