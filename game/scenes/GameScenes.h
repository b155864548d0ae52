#pragma once

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "game/Ads/AdsClientConfig.h"
#include "game/Tracks/RunServices.h"

namespace game::scenes {

// The game's build list: 0 "Consent", the first scene (ad consent and the ads clients, which
// stay for the whole session), 1 "Main", the game scene, and 2 "Start", the start screen,
// where consent leads and where signing out returns; then "shop", which the screens load over
// the game scene.
class GameScenes {
public:
    static std::vector<engine::SceneRecipe> BuildList(std::shared_ptr<RunServices> services = nullptr, int seed = -1,
                                                      bool online = false);

    // The first scene alone; `ads` gives the ad accounts (content/ads/client.json when empty).
    static engine::SceneRecipe ConsentRecipe(std::optional<AdsClientConfig> ads = std::nullopt);
};

}  // namespace game::scenes
