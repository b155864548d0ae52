#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "game/World/Pooler.h"

namespace game {

// Marks a collectible: the ordinary coin or the premium one.
class Coin : public engine::Component {
public:
    // The shared pool of ordinary coins: none until the first fresh run, replaced at the start
    // of each (null drops it).
    static Pooler* coinPool() { return s_CoinPool.get(); }
    static void ReplaceCoinPool(std::unique_ptr<Pooler> pool) { s_CoinPool = std::move(pool); }

    bool isPremium = false;

private:
    static inline std::unique_ptr<Pooler> s_CoinPool;
};

}  // namespace game
