#pragma once

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "game/Ads/AdsClientConfig.h"
#include "game/scenes/MainScene.h"

namespace game::scenes {

// The game's build list: 0 "Consent", the first scene (ad consent and the ads clients, which
// stay for the whole session), 1 "Main", the game scene, 2 "Start", the start screen, where
// consent leads and where signing out returns, and 3 "shop", loaded over the game scene.
class GameScenes {
public:
    static std::vector<engine::SceneRecipe> BuildList(MainSceneOptions main = {});

    // The first scene alone; `ads` gives the ad accounts (content/ads/client.json when empty).
    static engine::SceneRecipe ConsentRecipe(std::optional<AdsClientConfig> ads = std::nullopt);
};

}  // namespace game::scenes
