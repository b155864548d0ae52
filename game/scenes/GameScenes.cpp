/*
 * Lists the game's scenes in build order and makes the first of them, which sets up ad consent and
 * the ads clients from one set of accounts.
 */
#include "game/scenes/GameScenes.h"

#include "engine/log/Log.h"
#include "game/Ads/ADManager.h"
#include "game/Ads/AdConsentController.h"
#include "game/Ads/AdsManager.h"
#include "game/scenes/MainScene.h"
#include "game/scenes/ShopScene.h"
#include "game/scenes/StartScene.h"

namespace game::scenes {

std::vector<engine::SceneRecipe> GameScenes::BuildList(MainSceneOptions main) {
    return {ConsentRecipe(), MainScene::Recipe(std::move(main)), StartScene::Recipe(), ShopScene::Recipe()};
}

engine::SceneRecipe GameScenes::ConsentRecipe(std::optional<AdsClientConfig> ads) {
    // The accounts are settled when the scene is built, not when the recipe is made, so the file
    // is read only then, and not at all if accounts were passed in.
    return {"Consent", [ads](engine::Scene& scene) {
                engine::World& world = scene.world();
                AdsClientConfig config;
                if (ads) {
                    config = *ads;
                } else if (auto loaded = AdsClientConfig::Load(AdsClientConfig::DefaultFile())) {
                    config = loaded.value();
                } else {
                    // The scene is still built after this, with the config's default values.
                    engine::Log::Error("No ad accounts, so no ads: " + loaded.error());
                }
                world.CreateObject("AdConsent").AddComponent<AdConsentController>();

                // The ads clients live for the whole session, across scene loads.
                engine::GameObject& adsObject = world.CreateObject("Ads");
                // From here on this name means the manager and hides the captured accounts, which
                // are already copied into the config.
                auto& ads = adsObject.AddComponent<AdsManager>();
                ads.bannerId = config.bannerId;
                ads.interId = config.interId;
                ads.rewardedId = config.rewardedId;
                auto& network = adsObject.AddComponent<ADManager>();
                network.gameID = config.gameID;
                network.TestADS = config.testAds;
            }};
}

}  // namespace game::scenes
