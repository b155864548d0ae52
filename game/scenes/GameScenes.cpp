#include "game/scenes/GameScenes.h"

#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "game/Ads/ADManager.h"
#include "game/Ads/AdConsentController.h"
#include "game/Ads/AdsManager.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/LoadoutState.h"
#include "game/scenes/MainScene.h"
#include "game/scenes/ScreenBuilder.h"
#include "game/scenes/StartScene.h"

namespace game::scenes {

std::vector<engine::SceneRecipe> GameScenes::BuildList(MainSceneOptions main) {
    return {ConsentRecipe(), MainScene::Recipe(std::move(main)), StartScene::Recipe(), ShopRecipe()};
}

engine::SceneRecipe GameScenes::ShopRecipe() {
    return {"shop", [](engine::Scene& scene) {
                engine::World& world = scene.world();
                engine::GameObject& canvas = world.CreateObject("ShopCanvas");
                canvas.AddComponent<engine::Canvas>().sortOrder = 5;
                engine::GameObject& cover = canvas.CreateChild("Cover");
                cover.AddComponent<engine::UIRect>().Stretch();
                ScreenBuilder::AddImage(cover, ScreenBuilder::k_PanelColor);
                ScreenBuilder::Label(cover, "Title", "Shop", {0.5f, 1.0f}, {0.0f, -60.0f}, {400.0f, 60.0f}, 40);
                ScreenBuilder::AddButton(cover, "Close", "Close", {0.5f, 0.0f}, {0.0f, 60.0f}, {300.0f, 72.0f})
                    .onClick.AddListener([] { CloseScene(); });
            }};
}

void GameScenes::CloseScene() {
    engine::World::Current().UnloadScene("shop");
    // What was bought shows on the loadout underneath.
    if (GameManager* manager = GameManager::instance())
        if (auto* loadout = dynamic_cast<LoadoutState*>(manager->topState())) loadout->Refresh();
}

engine::SceneRecipe GameScenes::ConsentRecipe(std::optional<AdsClientConfig> ads) {
    return {"Consent", [ads](engine::Scene& scene) {
                engine::World& world = scene.world();
                AdsClientConfig config;
                if (ads) {
                    config = *ads;
                } else if (auto loaded = AdsClientConfig::Load(AdsClientConfig::DefaultFile())) {
                    config = loaded.value();
                } else {
                    engine::Log::Error("No ad accounts, so no ads: " + loaded.error());
                }
                world.CreateObject("AdConsent").AddComponent<AdConsentController>();

                // The ads clients live for the whole session, across scene loads.
                engine::GameObject& adsObject = world.CreateObject("Ads");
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
