#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorGraph.h"
#include "engine/animation/StateBehaviour.h"
#include "engine/base/Id.h"
#include "engine/core/Component.h"

namespace engine {

class AnimatorSystem;

// Plays an AnimatorGraph: holds the parameter values, the current state and its normalised
// time (0 at entry, 1 after one cycle; it keeps growing past 1, one unit per loop). The
// AnimatorSystem advances every enabled animator once per frame by game time, so animators
// stand while the time scale is 0.
//
// Each frame: the current state advances, its events fire, then the first transition whose
// conditions hold (any-state transitions first, then the state's own, in file order) moves
// to its target: the old state's behaviours get OnStateExit, the new one's OnStateEnter.
// At most one transition per frame. Triggers stay set until a transition uses them.
class Animator : public Component {
public:
    ~Animator() override;

    // A stable 32-bit id of a parameter name, for code that looks parameters up every frame.
    static int32_t StringToHash(std::string_view name);

    // Assigning a graph resets the animator to the graph's default state and defaults, and
    // gives it fresh instances of the graph's behaviours.
    void SetGraph(std::shared_ptr<const AnimatorGraph> graph);
    const AnimatorGraph* graph() const { return m_Graph.get(); }

    // Parameters, by name or by StringToHash id. An unknown name or a type mismatch logs a
    // warning and changes nothing; reading one returns the type's zero.
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetBool(int32_t id, bool value);
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    void SetInteger(int32_t id, int value);
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    void SetFloat(int32_t id, float value);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int32_t id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int32_t id);
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int32_t id) const;
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    int GetInteger(int32_t id) const;
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(int32_t id) const;
    bool IsTriggerSet(std::string_view name) const { return IsTriggerSet(StringToHash(name)); }
    bool IsTriggerSet(int32_t id) const;
    bool HasParameter(std::string_view name) const;

    // Jumps to a state now (exit and enter hooks run). Unknown names log a warning.
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    // Back to the default state and the default parameter values, without exit hooks.
    void Rebind();

    // Playback rate of the whole animator (1 = as authored).
    float speed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }

    // Empty without a graph.
    const std::string& currentStateName() const;
    bool IsInState(std::string_view stateName) const;
    float normalizedTime() const { return m_NormalizedTime; }
    // Seconds of one cycle of the current state at speed 1 (0 without a graph).
    float currentStateLength() const;
    // The pose blend of the last transition: the state it came from and how far it went (0..1).
    bool isInTransition() const { return m_BlendFrom >= 0 && m_BlendProgress < 1.0f; }
    float transitionProgress() const { return m_BlendProgress; }
    const std::string& blendFromStateName() const;

    // Behaviours attached from code to a state of the current graph (after SetGraph).
    void AddStateBehaviour(std::string_view stateName, std::unique_ptr<StateBehaviour> behaviour);
    template <class T>
    T* GetBehaviour() const;

    // Animation events of the graph's states reach these listeners.
    using EventListener = std::function<void(Animator&, const std::string& eventName)>;
    ListenerId AddEventListener(EventListener listener);
    void RemoveEventListener(ListenerId id);

    // Keep the state and parameters when the object is switched off (reset otherwise).
    bool keepStateOnDisable = false;

    // Advances by `deltaSeconds` of game time. The AnimatorSystem calls it once per frame.
    void Advance(float deltaSeconds);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Value {
        bool b = false;
        int i = 0;
        float f = 0.0f;
    };
    struct AttachedBehaviour {
        int state;
        std::unique_ptr<StateBehaviour> behaviour;
    };

    // Marks code that runs inside a hook or listener (exception safe).
    struct HookScope {
        explicit HookScope(Animator& animator) : animator(animator) { ++animator.m_HookDepth; }
        ~HookScope() { --animator.m_HookDepth; }
        Animator& animator;
    };

    int ResolveParameter(int32_t id, AnimatorParameterType type, const char* operation) const;
    void ResetValues();
    void EnterFirstState();
    void ChangeState(int target, float normalizedTime, float blendSeconds);
    bool ConditionsHold(const AnimatorTransition& transition) const;
    bool TryTransitions(float before);
    void FireEvents(const AnimatorState& state, float from, float to, bool includeFrom);
    void RunEnter(int state);
    void RunExit(int state);
    void ApplyPendingPlay();

    std::shared_ptr<const AnimatorGraph> m_Graph;
    std::vector<Value> m_Values;
    std::vector<AttachedBehaviour> m_Behaviours;
    std::vector<std::pair<ListenerId, EventListener>> m_EventListeners;
    uint64_t m_NextListenerId = 1;

    int m_State = -1;
    bool m_Entered = false;  // the current state's enter hooks ran
    float m_NormalizedTime = 0.0f;
    float m_Speed = 1.0f;
    int m_BlendFrom = -1;
    float m_BlendSeconds = 0.0f;
    float m_BlendProgress = 1.0f;

    // Play() from inside a hook waits until the running change is complete.
    int m_HookDepth = 0;
    int m_PendingPlay = -1;
    float m_PendingPlayTime = 0.0f;
    bool m_ResetOnEnable = false;
    AnimatorSystem* m_System = nullptr;
};

template <class T>
T* Animator::GetBehaviour() const {
    for (const auto& attached : m_Behaviours)
        if (auto* typed = dynamic_cast<T*>(attached.behaviour.get())) return typed;
    return nullptr;
}

}  // namespace engine
