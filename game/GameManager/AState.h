#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

class GameManager;

// One screen of the game scene, driven by the GameManager while it is on top of the stack.
class AState : public engine::Component {
public:
    engine::Handle<GameManager> manager;  // set by the manager when it is enabled

    // `from` was on top before (null when the stack was empty).
    virtual void Enter(AState* from) = 0;
    // `to` takes this state's place.
    virtual void Exit(AState* to) = 0;
    // One frame of the state's work while it is on top.
    virtual void Tick() = 0;
    // The name the state is registered and switched to under; fixed per class.
    virtual std::string GetName() const = 0;
};

}  // namespace game
