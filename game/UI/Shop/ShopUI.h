#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/UI/Shop/MyShopAccessories.h"
#include "game/UI/Shop/ShopCharacterList.h"
#include "game/UI/Shop/ShopItemList.h"
#include "game/UI/Shop/ShopThemeList.h"

namespace platform {
class AnalyticsService;
}

namespace game {

class ConsumableDatabase;

// The shop's frame: the two balances, the switch between the lists and the way out. The
// shop is a scene of its own, loaded over the game scene and unloaded again on closing.
class ShopUI : public engine::Component {
public:
    static constexpr const char* k_SceneName = "shop";

    // The lists: the open one closes, the chosen one opens.
    void OpenItemList();
    void OpenCharacterList();
    void OpenThemeList();
    // Only closes the open list: the accessories screen is no list, the layout shows it.
    void OpenAccessoriesList();
    // The list open now, or null.
    ShopList* openList() const { return m_OpenList.Get(); }

    // Leaving.
    void LoadScene(const std::string& name);
    // Unloads the shop and brings the loadout up to date when it is the screen below.
    void CloseScene();

    // Configuration.
    ConsumableDatabase* consumableDatabase = nullptr;  // the power-up catalogue, loaded at creation
    engine::Handle<ShopItemList> itemList;
    engine::Handle<ShopCharacterList> characterList;
    engine::Handle<MyShopAccessories> accessoriesList;
    engine::Handle<ShopThemeList> themeList;
    engine::Handle<engine::Text> coinCounter;
    engine::Handle<engine::Text> premiumCounter;
    engine::Handle<engine::Button> moreCurrencyButton;  // not in use yet: off from the start
    platform::AnalyticsService* analytics = nullptr;   // the store's opening goes here; the game's own when null

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void SwitchTo(ShopList* list);
    static void Show(engine::Text* counter, int value, int& shown);

    engine::Handle<ShopList> m_OpenList;
    int m_ShownCoins = -1;    // what the counters say, so that they are written only on a change
    int m_ShownPremium = -1;
};

}  // namespace game
