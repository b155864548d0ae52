#pragma once

#include <cstdint>

#include "engine/animation/StateBehaviour.h"

namespace game {

// On the hit state: when the hit animation ends and the runner is not dead, the world moves
// again from its minimum speed.
class RestartRunning : public engine::StateBehaviour {
public:
    void OnStateExit(engine::Animator& animator) override;

private:
    static int32_t DeadHash();
};

}  // namespace game
