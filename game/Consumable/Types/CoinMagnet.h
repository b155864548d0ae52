#pragma once

#include <glm/glm.hpp>

#include "game/Consumable/Consumable.h"

namespace game {

// Pulls the ordinary coins near the runner toward it while it lasts.
class CoinMagnet : public Consumable {
public:
    ConsumableType GetConsumableType() const override { return ConsumableType::COIN_MAG; }
    std::string_view GetConsumableName() const override { return "Magnet"; }
    int GetPrice() const override { return 750; }
    int GetPremiumCost() const override { return 0; }

    // The box around the runner searched for coins each frame: 40 units across the track.
    const glm::vec3 k_HalfExtentsBox{20.0f, 1.0f, 1.0f};
    static constexpr int k_LayerMask = 1 << 8;  // the coins layer
    static constexpr int k_MaxCoinsPerFrame = 20;
};

}  // namespace game
