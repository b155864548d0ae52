#pragma once

#include <string>

#include "engine/animation/StateBehaviour.h"

namespace game {

// Picks one of `count` variant animations on entering its state, through an integer parameter.
class RandomAnimation : public engine::StateBehaviour {
public:
    std::string parameter;
    int count = 1;

    void OnStateEnter(engine::Animator& animator) override;
};

// Makes the character behaviours known to animation graph files by their names.
void RegisterCharacterBehaviours();

}  // namespace game
