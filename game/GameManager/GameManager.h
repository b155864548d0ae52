#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/GameManager/AState.h"
#include "game/GameManager/IAnalytics.h"

namespace game {

class ConsumableDatabase;

// The state machine of the game scene: a stack of states, of which only the top one runs.
// States change by name; the manager never picks the next state itself.
class GameManager : public engine::Component {
public:
    // The enabled manager, or null.
    static GameManager* instance() { return s_Instance.Get(); }

    // Configuration.
    std::vector<engine::Handle<AState>> states;  // every state of the scene; element 0 is entered first
    ConsumableDatabase* m_ConsumableDatabase = nullptr;  // (sic) the power-up catalogue, loaded on enable
    std::shared_ptr<IAnalytics> analytics;                // where the end-of-session event goes
    // The class of the run state: quitting while exactly that class is on top counts as
    // leaving in the middle of a run. Left unset, it is the class of the state registered as
    // "Game" when the manager is enabled.
    std::type_index runStateType = typeid(void);
    static constexpr std::string_view k_RunStateName = "Game";

    // The top of the stack, or null when it is empty.
    AState* topState() const;
    AState* FindState(std::string_view stateName) const;
    // Replaces the top state by the named one; the depth stays the same.
    void SwitchState(std::string_view newState);
    // Puts the named state on top of the current one.
    void PushState(std::string_view name);
    // Removes the top state and enters the one below again.
    void PopState();

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnApplicationQuit() override;

private:
    static inline engine::Handle<GameManager> s_Instance;

    std::vector<engine::Handle<AState>> m_StateStack;  // the last one is the top
    std::map<std::string, engine::Handle<AState>, std::less<>> m_StateDict;
};

}  // namespace game
