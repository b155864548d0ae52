#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/physics/Collider.h"
#include "game/Consumable/Consumable.h"

namespace game {

// Pulls the ordinary coins near the runner toward it while it lasts.
class CoinMagnet : public Consumable {
public:
    ConsumableType GetConsumableType() const override { return ConsumableType::COIN_MAG; }
    std::string_view GetConsumableName() const override { return "Magnet"; }
    int GetPrice() const override { return 750; }
    int GetPremiumCost() const override { return 0; }

    // Each frame: the ordinary coins in the box around the runner, at most
    // k_MaxCoinsPerFrame of them, start moving toward it. Premium pickups never do.
    void Tick(CharacterInputController& c) override;

    // The box around the runner searched for coins each frame: 40 units across the track.
    const glm::vec3 k_HalfExtentsBox{20.0f, 1.0f, 1.0f};
    static constexpr int k_LayerMask = 1 << 8;  // the coins layer
    static constexpr int k_MaxCoinsPerFrame = 20;

private:
    std::array<engine::Collider*, k_MaxCoinsPerFrame> returnColls{};  // reused every frame
};

}  // namespace game
