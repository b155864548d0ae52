#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "game/World/Pooler.h"

namespace game {

// Marks a collectible: the ordinary coin or the premium one.
class Coin : public engine::Component {
public:
    bool isPremium = false;

    // The shared pool of ordinary coins, replaced at the start of each fresh run.
    static inline std::unique_ptr<Pooler> coinPool;
};

}  // namespace game
