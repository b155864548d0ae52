#pragma once

namespace engine {

class Animator;

// Code attached to a state of an animator graph. Each animator gets its own instances, so a
// behaviour may keep per-character fields. When the animator changes state, the old state's
// behaviours get OnStateExit, then the new state's get OnStateEnter.
class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    virtual void OnStateEnter(Animator& /*animator*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, float /*deltaSeconds*/) {}
    virtual void OnStateExit(Animator& /*animator*/) {}
};

}  // namespace engine
