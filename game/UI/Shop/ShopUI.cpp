/*
 * Runs the shop screen: creation loads the power-up catalogue and reports the opening, each update
 * copies the balances to the counters, and SwitchTo closes the previous list before opening the
 * next.
 */
#include "game/UI/Shop/ShopUI.h"

#include "engine/core/World.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/LoadoutState.h"
#include "game/PlayerData/PlayerData.h"
#include "platform/services/AnalyticsService.h"

namespace game {

void ShopUI::OnCreate() {
    if (consumableDatabase) consumableDatabase->Load();
    platform::AnalyticsService& service = analytics ? *analytics : platform::AnalyticsService::Instance();
    service.StoreOpened(platform::AnalyticsService::CurrencyType::Soft);
    if (engine::Button* button = moreCurrencyButton.Get()) button->SetInteractable(false);
}

void ShopUI::OnUpdate() {
    const PlayerData* profile = PlayerData::instance();
    Show(coinCounter.Get(), profile ? profile->gameData.coins : 0, m_ShownCoins);
    Show(premiumCounter.Get(), profile ? profile->gameData.premium : 0, m_ShownPremium);
}

void ShopUI::Show(engine::Text* counter, int value, int& shown) {
    // An empty counter is written even if the value is unchanged. The remembered values start at
    // -1, so a first balance of 0 also counts as a change.
    if (!counter || (value == shown && !counter->text.empty())) return;
    counter->text = std::to_string(value);
    shown = value;
}

void ShopUI::OpenItemList() { SwitchTo(itemList.Get()); }

void ShopUI::OpenCharacterList() { SwitchTo(characterList.Get()); }

void ShopUI::OpenThemeList() { SwitchTo(themeList.Get()); }

void ShopUI::OpenAccessoriesList() {
    if (ShopList* open = m_OpenList.Get()) open->Close();
}

void ShopUI::SwitchTo(ShopList* list) {
    // Closing comes first, so choosing the list already open ends with it rebuilt and visible, not
    // hidden.
    if (ShopList* open = m_OpenList.Get()) open->Close();
    if (!list) return;
    list->Open();
    m_OpenList = list;
}

void ShopUI::LoadScene(const std::string& name) { world().LoadScene(name); }

void ShopUI::CloseScene() {
    world().UnloadScene(k_SceneName);
    // No manager, or another state on top, makes the cast give null, and the refresh is skipped.
    GameManager* manager = GameManager::instance();
    // What was bought here shows on the loadout underneath.
    if (auto* loadout = dynamic_cast<LoadoutState*>(manager ? manager->topState() : nullptr)) loadout->Refresh();
}

}  // namespace game
