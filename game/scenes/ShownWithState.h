#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/GameManager/AState.h"

namespace game::scenes {

// Shows its target while the game manager's top state is the one named, and hides it
// otherwise: the menu's buttons belong to the loadout, not to the run or its results. With
// onlyHide, the target's own screen decides when it shows, and it only goes with its state
// (a panel of a shared canvas that belongs to one screen).
class ShownWithState : public engine::Component {
public:
    std::string stateName;
    engine::Handle<engine::GameObject> target;
    bool onlyHide = false;

protected:
    void OnUpdate() override;

private:
    engine::Handle<AState> m_State;  // the named state, found once
};

}  // namespace game::scenes
