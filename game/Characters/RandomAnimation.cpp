/*
 * Sets an integer animator parameter to a random variant number on entering a state, and registers
 * this behaviour and RestartRunning under the names graph files use.
 */
#include "game/Characters/RandomAnimation.h"

#include "engine/animation/Animator.h"
#include "engine/animation/StateBehaviourRegistry.h"
#include "engine/core/Random.h"
#include "game/Characters/RestartRunning.h"

namespace game {

// The upper end is left out: a count of 3 gives 0, 1 or 2.
void RandomAnimation::OnStateEnter(engine::Animator& animator) {
    // Range answers its lower end for an empty range, so a count of 0 sets 0 as well.
    animator.SetInteger(parameter, engine::Random::Range(0, count));
}

void RegisterCharacterBehaviours() {
    engine::StateBehaviourRegistry::Instance().Register<RestartRunning>("RestartRunning");
    engine::StateBehaviourRegistry::Instance().Register("RandomAnimation", [](const nlohmann::json& settings) {
        auto behaviour = std::make_unique<RandomAnimation>();
        // Missing or wrongly typed settings keep the defaults, an empty parameter name and a count
        // of 1.
        if (settings.is_object()) {
            if (auto it = settings.find("parameter"); it != settings.end() && it->is_string())
                behaviour->parameter = it->get<std::string>();
            // A count written as 3.0 is not an integer to the JSON library and is ignored.
            if (auto it = settings.find("count"); it != settings.end() && it->is_number_integer())
                behaviour->count = it->get<int>();
        }
        return behaviour;
    });
}

}  // namespace game
