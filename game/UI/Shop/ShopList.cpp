/*
 * Holds the steps the shop's lists share: making rows from a template, filling them, colouring
 * prices, marking owned things and reporting purchases. A list's Populate clears the old rows,
 * then adds, fills and binds new ones; binding stores a refresher in m_RefreshCallback, which
 * Refresh later runs against the current profile. Row widgets are skipped when absent.
 */
#include "game/UI/Shop/ShopList.h"

#include "engine/core/World.h"
#include "game/PlayerData/PlayerData.h"
#include "game/UI/Shop/PurchaseAnalytics.h"
#include "platform/services/AnalyticsService.h"

namespace game {

void ShopList::Open() {
    Populate();
    gameObject().SetActive(true);
}

void ShopList::Close() {
    gameObject().SetActive(false);
    // Reopening goes through Populate, which registers the refreshers anew; until then Refresh
    // does nothing on this list.
    m_RefreshCallback.clear();
}

void ShopList::Refresh() {
    // A refresher may not add another; the count is read once so that none runs twice.
    const size_t count = m_RefreshCallback.size();
    // With 6 callbacks at the start, one appended meanwhile at index 6 waits for the next Refresh;
    // the live size ends the loop early if the vector shrinks.
    for (size_t i = 0; i < count && i < m_RefreshCallback.size(); ++i) m_RefreshCallback[i]();
}

std::vector<ShopItemListItem*> ShopList::Rows() const {
    std::vector<ShopItemListItem*> rows;
    if (engine::GameObject* root = listRoot.Get())
        for (const auto& child : root->children())
            if (!child->isDestroyed())
                if (ShopItemListItem* row = child->GetComponent<ShopItemListItem>()) rows.push_back(row);
    return rows;
}

void ShopList::ClearRows() {
    // Cleared even when there is no root, so that a rebuild never stacks a second set of
    // refreshers on the first.
    m_RefreshCallback.clear();
    engine::GameObject* root = listRoot.Get();
    if (!root) return;
    // This takes all the root's children, with or without a ShopItemListItem, so nothing meant to
    // survive a rebuild may be parented there.
    for (const auto& child : root->children())
        if (!child->isDestroyed()) world().Destroy(*child);
}

ShopItemListItem* ShopList::AddRow() {
    engine::GameObject* root = listRoot.Get();
    if (!prefabItem || !root) return nullptr;
    return prefabItem->Instantiate(root).GetComponent<ShopItemListItem>();
}

void ShopList::ShowAffordability(ShopItemListItem& row, int coinPrice, int premiumPrice) {
    const PlayerData* profile = PlayerData::instance();
    // Without a profile there is nothing to pay with.
    const int coins = profile ? profile->gameData.coins : 0;
    const int premium = profile ? profile->gameData.premium : 0;
    engine::Button* buy = row.buyButton.Get();
    // Each currency is judged on its own, but one shortfall is enough to turn the button off. With
    // 500 coins and 2 premium, a price of 300 and 5 stays black for coins and turns red for
    // premium. A price equal to the balance is payable.
    if (engine::Text* price = row.pricetext.Get()) price->color = coinPrice > coins ? k_Unaffordable : k_Affordable;
    if (engine::Text* price = row.premiumText.Get())
        price->color = premiumPrice > premium ? k_Unaffordable : k_Affordable;
    if (buy && (coinPrice > coins || premiumPrice > premium)) buy->SetInteractable(false);
}

void ShopList::ShowPremiumPrice(ShopItemListItem& row, int premiumPrice) {
    engine::Text* text = row.premiumText.Get();
    if (!text) return;
    engine::GameObject* tag = text->gameObject().parent();
    const bool shown = premiumPrice > 0;
    // Switching the parent off hides whatever else the tag holds along with the number.
    if (tag) tag->SetActive(shown);
    if (shown) text->text = std::to_string(premiumPrice);
}

void ShopList::FillRow(ShopItemListItem& row, const std::string& icon, const std::string& name, int coinPrice,
                       int premiumPrice) {
    row.gameObject().SetName(name);
    if (engine::Image* picture = row.icon.Get()) picture->sprite = icon;
    if (engine::Text* text = row.nameText.Get()) text->text = name;
    if (engine::Text* price = row.pricetext.Get()) price->text = std::to_string(coinPrice);
    if (engine::Button* buy = row.buyButton.Get())
        if (auto* look = buy->gameObject().GetComponent<engine::Image>()) look->sprite = row.buyButtonSprite;
    ShowPremiumPrice(row, premiumPrice);
}

// Must follow FillRow, which sets the active sprite that this one replaces.
void ShopList::ShowOwned(ShopItemListItem& row) {
    engine::Button* buy = row.buyButton.Get();
    if (!buy) return;
    buy->SetInteractable(false);
    if (auto* look = buy->gameObject().GetComponent<engine::Image>()) look->sprite = row.disabledButtonSprite;
    if (engine::Text* label = BuyLabel(row)) label->text = k_OwnedLabel;
}

void ShopList::ShowInRow(ShopItemListItem& row, engine::GameObject& part) {
    // Climbs from the part and stops before the row, leaving the row's own active state alone. The
    // part must lie inside the row, or its ancestors are switched on all the way up.
    for (engine::GameObject* object = &part; object && object != &row.gameObject(); object = object->parent())
        object->SetActive(true);
}

engine::Text* ShopList::BuyLabel(ShopItemListItem& row) {
    engine::Button* buy = row.buyButton.Get();
    if (!buy || buy->gameObject().children().empty()) return nullptr;
    return buy->gameObject().children().front()->GetComponent<engine::Text>();
}

void ShopList::ReportPurchase(const std::string& itemId, const std::string& itemType, int coinPrice,
                              int premiumPrice) const {
    const PlayerData* profile = PlayerData::instance();
    if (!profile) return;
    platform::AnalyticsService& service = analytics ? *analytics : platform::AnalyticsService::Instance();
    // The profile is passed as it stands now, so callers must take the price off before reporting.
    PurchaseAnalytics::Report(service, itemId, itemType, coinPrice, premiumPrice, profile->gameData);
}

}  // namespace game
