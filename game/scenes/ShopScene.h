#pragma once

#include "engine/core/World.h"

namespace platform {
class AnalyticsService;
}

namespace game::scenes {

// The shop, a scene of its own that the screens load over the game scene: the balances and
// a close button along the top, tabs for the power-ups, characters, themes and accessories,
// and a scrolling column of rows under them. It opens on the power-ups.
class ShopScene {
public:
    static constexpr const char* k_RowTemplateName = "ShopRow";
    static constexpr int k_SortOrder = 20;  // above the game's screens and the boards

    // The recipe named "shop"; purchases are reported to `analytics` (the game's own when null).
    static engine::SceneRecipe Recipe(platform::AnalyticsService* analytics = nullptr);
};

}  // namespace game::scenes
