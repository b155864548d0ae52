/*
 * Builds the shop's accessory columns when the screen starts, then edits rows in place. OnStart
 * finds the character, Populate makes the rows and wires their buttons, and LoadSelectionState
 * labels the select buttons from the profile. Ownership is kept as a name in the profile, while
 * the worn accessory is kept as an index, one per kind. A click reaches its handler through
 * handles; the handler changes the profile, saves it and updates the labels or the row.
 */
#include "game/UI/Shop/MyShopAccessories.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VerticalList.h"
#include "game/PlayerData/PlayerData.h"
#include "game/UI/Shop/ShopList.h"

namespace game {

namespace {

// The pointer leads into `data` itself, so it must not outlive it. A value outside the three kinds
// gives null, which callers test for.
const std::vector<std::string>* OwnedNames(const GameData& data, AccessoryType type) {
    switch (type) {
        case AccessoryType::Head: return &data.characterHeadAccessories;
        case AccessoryType::Neck: return &data.characterNeckAccessories;
        case AccessoryType::Hand: return &data.characterHandAccessories;
    }
    return nullptr;
}

// Gives the field's address rather than its value, so that SelectButtonHandler can write through
// it and WornIndex can read through it.
int32_t* WornField(GameData& data, AccessoryType type) {
    switch (type) {
        case AccessoryType::Head: return &data.usedHeadAccessory;
        case AccessoryType::Neck: return &data.usedNeckAccessory;
        case AccessoryType::Hand: return &data.usedHandAccessory;
    }
    return nullptr;
}

const char* LogPrefix(AccessoryType type) {
    switch (type) {
        case AccessoryType::Head: return "Head: ";
        case AccessoryType::Neck: return "Neck: ";
        case AccessoryType::Hand: return "Hand: ";
    }
    return "";
}

}  // namespace

// Populate appends to these lists, so they have to start empty.
void MyShopAccessories::OnCreate() {
    headSelectionList.clear();
    neckSelectionList.clear();
    handSelectionList.clear();
}

void MyShopAccessories::OnStart() {
    // Looked up before the columns are built, because LoadedAccessory stops when there is no
    // character.
    _character = world().FindObjectOfType<Character>();
    LoadedAccessory();
}

// Meant to run once per screen: Populate adds rows and buttons without removing earlier ones, so a
// second call would double the columns.
void MyShopAccessories::LoadedAccessory() {
    Character* character = _character.Get();
    if (!character) {
        engine::Log::Warning("No character in the scenes, so no accessories on sale.");
        return;
    }
    if (engine::GameObject* root = headRoot.Get())
        Populate(*root, character->headAccessories, headSelectionList, AccessoryType::Head);
    if (engine::GameObject* root = neckRoot.Get())
        Populate(*root, character->neckAccessories, neckSelectionList, AccessoryType::Neck);
    if (engine::GameObject* root = handRoot.Get())
        Populate(*root, character->handAccessories, handSelectionList, AccessoryType::Hand);
    // Labelling comes after all the building, since it works on the buttons Populate has
    // collected.
    LoadSelectionState(headSelectionList, AccessoryType::Head);
    LoadSelectionState(neckSelectionList, AccessoryType::Neck);
    LoadSelectionState(handSelectionList, AccessoryType::Hand);
}

void MyShopAccessories::Populate(engine::GameObject& root, const Character::AccessoryList& accessories,
                                 SelectionList& selection, AccessoryType type) {
    if (!prefabItem) return;
    // The listeners hold handles, not pointers. A click that comes after the screen, the row or
    // the accessory has gone finds null and does nothing.
    engine::Handle<MyShopAccessories> self(this);
    for (size_t i = 0; i < accessories.size(); ++i) {
        const CharacterAccessories* accessory = accessories[i].Get();
        if (!accessory) continue;
        engine::GameObject& object = prefabItem->Instantiate(&root);
        object.SetName(accessory->accessoryName);
        ShopItemListItem* row = object.GetComponent<ShopItemListItem>();
        if (!row) continue;
        if (engine::Text* text = row->nameText.Get()) text->text = accessory->accessoryName;
        if (engine::Text* text = row->pricetext.Get()) text->text = std::to_string(accessory->cost);
        if (engine::Text* text = row->premiumText.Get()) text->text = std::to_string(accessory->premiumCost);
        if (engine::Image* icon = row->icon.Get()) icon->sprite = accessory->accessoryIcon;
        ColourPrices(*row, accessory->cost, accessory->premiumCost);

        // The select button's place in the list is the accessory's index in its group.
        selection.push_back(row->selectButton);
        // The listener carries the index and the kind, and asks the screen for the list when the
        // click comes, so it keeps no reference to a member of the screen.
        const int index = static_cast<int>(i);
        engine::Handle<ShopItemListItem> rowHandle(row);
        if (engine::Button* select = row->selectButton.Get())
            select->onClick.AddListener([self, rowHandle, index, type] {
                MyShopAccessories* screen = self.Get();
                ShopItemListItem* item = rowHandle.Get();
                if (screen && item) screen->SelectButtonHandler(*item, screen->SelectionOf(type), index, type);
            });
        // An owned row gets no buy listener, as its buy button is hidden straight away.
        if (IsItemBought(accessory->accessoryName, type)) {
            ShowAsOwned(*row);
        } else if (engine::Button* buy = row->buyButton.Get()) {
            engine::Handle<CharacterAccessories> accessoryHandle(accessories[i]);
            buy->onClick.AddListener([self, rowHandle, accessoryHandle, type] {
                MyShopAccessories* screen = self.Get();
                ShopItemListItem* item = rowHandle.Get();
                const CharacterAccessories* bought = accessoryHandle.Get();
                if (screen && item && bought) screen->BuyButtonHandler(*item, *bought, type);
            });
        }
    }
    // Has to follow the loop, because the height is taken from the rows already in the column.
    FitToRows(root);
}

// Names are compared exactly and only within one kind, so a head accessory does not count as owned
// because a neck accessory has the same name. Without a profile nothing is owned.
bool MyShopAccessories::IsItemBought(const std::string& name, AccessoryType type) const {
    const PlayerData* profile = PlayerData::instance();
    if (!profile) return false;
    const std::vector<std::string>* owned = OwnedNames(profile->gameData, type);
    return owned && std::find(owned->begin(), owned->end(), name) != owned->end();
}

void MyShopAccessories::BuyButtonHandler(ShopItemListItem& row, const CharacterAccessories& accessory,
                                         AccessoryType type) {
    const PlayerData* profile = PlayerData::instance();
    if (!profile) return;
    // Not enough to pay: nothing happens, and the row stays as it is.
    if (profile->gameData.coins < accessory.cost || profile->gameData.premium < accessory.premiumCost) return;
    // Once bought, its buy button goes; a second click cannot land, but a name already owned
    // is not paid for again.
    if (IsItemBought(accessory.accessoryName, type)) return ShowAsOwned(row);
    Buy(accessory.accessoryName, accessory.cost, accessory.premiumCost, type);
    ShowAsOwned(row);
}

// Subtracts without checking the balance; BuyButtonHandler does that first, and any other caller
// must too. Both prices are taken, not one or the other: an item at 100 coins and 5 premium lowers
// both balances.
void MyShopAccessories::Buy(const std::string& name, int coinPrice, int premiumPrice, AccessoryType type) {
    PlayerData* profile = PlayerData::instance();
    if (!profile) return;
    profile->gameData.coins -= coinPrice;
    profile->gameData.premium -= premiumPrice;
    switch (type) {
        case AccessoryType::Head: profile->AddHeadAccessory(name); break;
        case AccessoryType::Neck: profile->AddNeckAccessory(name); break;
        case AccessoryType::Hand: profile->AddHandAccessory(name); break;
    }
    // Saved once, after the payment and the new accessory are both in the profile, so neither is
    // stored without the other.
    profile->Save();
}

void MyShopAccessories::SelectButtonHandler(ShopItemListItem& row, SelectionList& selection, int index,
                                            AccessoryType type) {
    PlayerData* profile = PlayerData::instance();
    if (!profile) return;
    int32_t* worn = WornField(profile->gameData, type);
    engine::Button* clicked = row.selectButton.Get();
    // The whole column is walked, not just the clicked button, so that the accessory worn before
    // goes back to the select label.
    for (const auto& handle : selection) {
        engine::Button* button = handle.Get();
        if (!button) continue;
        engine::Text* label = LabelOf(*button);
        if (button != clicked) {
            if (label) label->text = k_SelectLabel;
            continue;
        }
        // The clicked label is the state that gets toggled, so it must agree with the profile
        // beforehand; LoadSelectionState sees to that. With index 0 worn, a click on the row of
        // index 2 relabels the first row, shows the unselect label on the clicked one and stores
        // 2. A second click there stores -1, meaning nothing is worn.
        const bool wearing = label && label->text == k_SelectLabel;
        if (label) label->text = wearing ? k_UnselectLabel : k_SelectLabel;
        if (worn) *worn = wearing ? index : -1;
    }
    profile->Save();
    // The hero on show wears it at once rather than from the next run.
    if (Character* character = _character.Get()) character->SetupAccesory(0);
}

void MyShopAccessories::LoadSelectionState(const SelectionList& selection, AccessoryType type) {
    // An index of -1 matches no button, so the whole column then shows the select label.
    const int worn = WornIndex(type);
    engine::Log::Info(LogPrefix(type) + std::to_string(worn));
    for (size_t i = 0; i < selection.size(); ++i)
        if (engine::Button* button = selection[i].Get())
            if (engine::Text* label = LabelOf(*button))
                label->text = static_cast<int>(i) == worn ? k_UnselectLabel : k_SelectLabel;
}

// A reference cannot be null, so a value outside the three kinds falls through to the head list.
MyShopAccessories::SelectionList& MyShopAccessories::SelectionOf(AccessoryType type) {
    switch (type) {
        case AccessoryType::Neck: return neckSelectionList;
        case AccessoryType::Hand: return handSelectionList;
        case AccessoryType::Head: break;
    }
    return headSelectionList;
}

int MyShopAccessories::WornIndex(AccessoryType type) {
    PlayerData* profile = PlayerData::instance();
    if (!profile) return -1;
    const int32_t* worn = WornField(profile->gameData, type);
    return worn ? *worn : -1;
}

engine::Text* MyShopAccessories::LabelOf(engine::Button& button) {
    return button.gameObject().GetComponentInChildren<engine::Text>(true);
}

void MyShopAccessories::ShowAsOwned(ShopItemListItem& row) {
    if (engine::Button* buy = row.buyButton.Get()) buy->gameObject().SetActive(false);
    if (engine::Button* select = row.selectButton.Get()) select->gameObject().SetActive(true);
    // The coin price is hidden two levels up, at the parent of the text's parent, while the
    // premium price is hidden at its direct parent. Changing the nesting in the row template
    // changes what disappears here.
    if (engine::Text* price = row.pricetext.Get())
        if (engine::GameObject* tag = price->gameObject().parent())
            if (engine::GameObject* holder = tag->parent()) holder->SetActive(false);
    if (engine::Text* premium = row.premiumText.Get())
        if (engine::GameObject* tag = premium->gameObject().parent()) tag->SetActive(false);
}

// Each price is judged by itself: 100 coins and 5 premium against a balance of 150 and 3 shows the
// coins as affordable and the premium as not. Without a profile both balances count as 0, so only
// a price of 0 looks affordable.
void MyShopAccessories::ColourPrices(ShopItemListItem& row, int coinPrice, int premiumPrice) {
    const PlayerData* profile = PlayerData::instance();
    const int coins = profile ? profile->gameData.coins : 0;
    const int premium = profile ? profile->gameData.premium : 0;
    if (engine::Text* price = row.pricetext.Get())
        price->color = coinPrice > coins ? ShopList::k_Unaffordable : ShopList::k_Affordable;
    if (engine::Text* price = row.premiumText.Get())
        price->color = premiumPrice > premium ? ShopList::k_Unaffordable : ShopList::k_Affordable;
}

void MyShopAccessories::FitToRows(engine::GameObject& root) {
    auto* list = root.GetComponent<engine::VerticalList>();
    auto* rect = root.GetComponent<engine::UIRect>();
    if (!list || !rect) return;
    // The layout runs first so that the height read next includes the rows just added.
    list->Layout();
    rect->sizeDelta.y = list->contentHeight();
}

}  // namespace game
