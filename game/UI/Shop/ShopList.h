#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "game/UI/Shop/ShopItemListItem.h"

namespace platform {
class AnalyticsService;
}

namespace game {

// A scrolling column of the shop: one row per thing on sale, each copied from the row
// template. Rows register how they refresh themselves, so that a purchase can bring every
// row of the list up to date with the new balances.
class ShopList : public engine::Component {
public:
    // Rebuilds the rows, then shows the list.
    void Open();
    // Hides the list and forgets its rows' refreshers (the rows stay).
    void Close();
    // Brings every registered row up to date, in the order they were added.
    void Refresh();
    // Drops the rows and builds them anew from the catalogue.
    virtual void Populate() = 0;

    // The rows of the list, in order (those already on their way out left aside).
    std::vector<ShopItemListItem*> Rows() const;
    size_t refresherCount() const { return m_RefreshCallback.size(); }

    static constexpr glm::vec4 k_Unaffordable{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr glm::vec4 k_Affordable{0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr const char* k_OwnedLabel = "Owned";

    // Configuration.
    engine::Template* prefabItem = nullptr;   // the row template; each copy carries a ShopItemListItem
    engine::Handle<engine::GameObject> listRoot;  // where the rows go, in creation order
    platform::AnalyticsService* analytics = nullptr;  // where purchases are reported; the game's own when null

protected:
    // Forgets the refreshers and takes every row away.
    void ClearRows();
    // A new row at the end of the list, or null without a template (or one without a row).
    ShopItemListItem* AddRow();
    void AddRefresher(std::function<void()> refresher) { m_RefreshCallback.push_back(std::move(refresher)); }
    // Wires a row of a list of kind List: its buy button calls `buy`, and `refresh` brings it
    // up to date on each Refresh. Neither runs once the list or the row is gone.
    template <class List>
    void BindRow(ShopItemListItem& row, std::function<void(List&)> buy,
                 std::function<void(List&, ShopItemListItem&)> refresh) {
        engine::Handle<List> self(static_cast<List*>(this));
        if (engine::Button* button = row.buyButton.Get())
            button->onClick.AddListener([self, buy = std::move(buy)] {
                if (List* list = self.Get()) buy(*list);
            });
        engine::Handle<ShopItemListItem> rowHandle(&row);
        AddRefresher([self, rowHandle, refresh = std::move(refresh)] {
            List* list = self.Get();
            ShopItemListItem* item = rowHandle.Get();
            if (list && item) refresh(*list, *item);
        });
    }
    // Turns off the buy button and reddens a price the player cannot pay; the button is never
    // turned back on here (balances only go down while the shop is open).
    static void ShowAffordability(ShopItemListItem& row, int coinPrice, int premiumPrice);
    // Shows the premium tag with its price, or hides it when there is no premium price.
    static void ShowPremiumPrice(ShopItemListItem& row, int premiumPrice);
    // The row's name, picture, prices and the active look of the buy button.
    static void FillRow(ShopItemListItem& row, const std::string& icon, const std::string& name, int coinPrice,
                        int premiumPrice);
    // An owned thing cannot be bought again: the button is off, looks it and says "Owned".
    static void ShowOwned(ShopItemListItem& row);
    // Shows a part of the row and whatever holds it within the row.
    static void ShowInRow(ShopItemListItem& row, engine::GameObject& part);
    // The label on the buy button (its first child's text), or null.
    static engine::Text* BuyLabel(ShopItemListItem& row);
    // The events of one purchase, tied together by one transaction id.
    void ReportPurchase(const std::string& itemId, const std::string& itemType, int coinPrice, int premiumPrice) const;

private:
    std::vector<std::function<void()>> m_RefreshCallback;
};

}  // namespace game
