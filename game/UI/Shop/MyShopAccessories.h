#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "game/Characters/Character.h"
#include "game/UI/Shop/AccessoryType.h"
#include "game/UI/Shop/ShopItemListItem.h"

namespace game {

// The shop's accessories: a column of rows each for the head, neck and hand accessories of
// the character on show, built once when the screen starts. Owned ones can be worn, one per
// column; a purchase or a choice changes its row in place and saves.
class MyShopAccessories : public engine::Component {
public:
    using SelectionList = std::vector<engine::Handle<engine::Button>>;

    // Builds the three columns and labels the worn accessories.
    void LoadedAccessory();
    // One column: a row per accessory, its select button appended to `selection`.
    void Populate(engine::GameObject& root, const Character::AccessoryList& accessories, SelectionList& selection,
                  AccessoryType type);
    bool IsItemBought(const std::string& name, AccessoryType type) const;
    // Buys the accessory when the player can pay for it, and makes its row an owned one.
    void BuyButtonHandler(ShopItemListItem& row, const CharacterAccessories& accessory, AccessoryType type);
    // Pays, records the accessory as owned, saves.
    void Buy(const std::string& name, int coinPrice, int premiumPrice, AccessoryType type);
    // Wears the accessory at `index` of its column, or takes it off when it is worn; saves.
    void SelectButtonHandler(ShopItemListItem& row, SelectionList& selection, int index, AccessoryType type);
    // Labels the column's select buttons from the worn index.
    void LoadSelectionState(const SelectionList& selection, AccessoryType type);

    static constexpr const char* k_SelectLabel = "Select";
    static constexpr const char* k_UnselectLabel = "Unselect";

    // The column of a kind, and the worn index the profile holds for it (-1: none, or no profile).
    SelectionList& SelectionOf(AccessoryType type);
    static int WornIndex(AccessoryType type);
    // The first text on the button or below it.
    static engine::Text* LabelOf(engine::Button& button);

    // Configuration.
    engine::Template* prefabItem = nullptr;  // the row template
    engine::Handle<engine::GameObject> headRoot;
    engine::Handle<engine::GameObject> neckRoot;
    engine::Handle<engine::GameObject> handRoot;

    engine::Handle<Character> _character;  // (sic) whose accessories are on sale; found when the screen starts
    SelectionList headSelectionList;
    SelectionList neckSelectionList;
    SelectionList handSelectionList;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    // After a purchase: the buy button and the prices go, the select button shows.
    static void ShowAsOwned(ShopItemListItem& row);
    // A price the player cannot pay when the column is built shows red; its button stays, and
    // a click on it does nothing.
    static void ColourPrices(ShopItemListItem& row, int coinPrice, int premiumPrice);
    // Lets a column hold its rows: its height becomes that of its content.
    static void FitToRows(engine::GameObject& root);
};

}  // namespace game
