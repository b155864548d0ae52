// The shop as a player uses it: rows built from the real catalogues, buying with exactly
// enough, rows that cannot be paid for, owned things, wearing accessories, the balances at
// the top and what analytics hears of each purchase.

#include <regex>

#include "ShopFixture.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "game/Characters/Character.h"
#include "game/Characters/CharacterDatabase.h"
#include "game/Characters/CharacterInputController.h"
#include "game/GameManager/LoadoutState.h"
#include "engine/ui/Button.h"
#include "game/Themes/ThemeDatabase.h"

using namespace game;

namespace {

constexpr const char* k_Powerups = "PowerupList";
constexpr const char* k_Characters = "CharacterList";
constexpr const char* k_Themes = "ThemeList";
constexpr const char* k_Head = "Accessories/HeadAccessories";

// Both colours are the shop list's own constants and are compared exactly, so a text in a third
// colour fails IsRed and IsBlack alike.
bool IsRed(const engine::Text& text) { return text.color == ShopList::k_Unaffordable; }
bool IsBlack(const engine::Text& text) { return text.color == ShopList::k_Affordable; }
// The label is taken from the button's first child, which must exist and carry a Text; neither is
// checked here.
std::string BuyLabel(const ShopItemListItem& row) {
    return row.buyButton->gameObject().children().front()->GetComponent<engine::Text>()->text;
}
std::string SelectLabel(const ShopItemListItem& row) {
    return row.selectButton->gameObject().GetComponentInChildren<engine::Text>(true)->text;
}

}  // namespace

TEST_F(ShopFixture, ThePowerUpsOpenFirstWithTheCataloguesNamesPicturesAndPrices) {
    OpenShop();
    EXPECT_TRUE(game->IsActive(std::string(k_Body) + k_Powerups));
    EXPECT_FALSE(game->IsActive(std::string(k_Body) + "Accessories"));
    // The visible panel, the list the shop calls open and the reported store type have to agree,
    // so all three are checked.
    EXPECT_EQ(Shop().openList(), Shop().itemList.Get());
    std::vector<nlohmann::json> opened = Events("storeOpened");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["storeType"], "soft");

    struct Expected {
        const char* name;
        const char* icon;
        const char* price;
        const char* premium;  // null: no premium tag
    };
    // The order matters: built rows are compared with this table by index.
    const Expected rows[] = {{"Magnet", "magnet", "750", nullptr},
                             {"x2", "multiplier", "750", nullptr},
                             {"Invincible", "invincibility", "1500", "5"},
                             {"Life", "extralife", "2000", "5"}};
    std::vector<ShopItemListItem*> built = Shop().itemList->Rows();
    // An assertion rather than an expectation, because the loop below would read past the table if
    // there were more rows than entries.
    ASSERT_EQ(built.size(), std::size(rows));  // NONE and MAX_COUNT have no entry, so no row
    for (size_t i = 0; i < built.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const ShopItemListItem& row = *built[i];
        EXPECT_EQ(row.nameText->text, rows[i].name);
        EXPECT_EQ(row.icon->sprite, rows[i].icon);
        EXPECT_EQ(row.pricetext->text, rows[i].price);
        EXPECT_EQ(row.countText->text, "0");
        EXPECT_TRUE(row.countText->gameObject().activeInHierarchy());
        // The tag is the parent of the premium text. It is switched off as a whole for an item
        // without a premium price, so the text is compared only where a tag is due.
        EXPECT_EQ(row.premiumText->gameObject().parent()->activeSelf(), rows[i].premium != nullptr);
        if (rows[i].premium) {
            EXPECT_EQ(row.premiumText->text, rows[i].premium);
        }
    }
}

TEST_F(ShopFixture, APriceEqualToTheBalanceBuysAndThenTheRowsThatCannotBePaidForTurnRedAndOff) {
    // Exactly the magnet's price. With no premium either, the invincibility at 1500 coins and 5
    // premium is short in both currencies.
    Data().coins = 750;
    Data().premium = 0;
    OpenShop();
    ShopItemListItem* magnet = Row(k_Powerups, "Magnet");
    ShopItemListItem* invincible = Row(k_Powerups, "Invincible");
    ASSERT_TRUE(magnet && invincible);
    EXPECT_TRUE(magnet->buyButton->interactable());
    EXPECT_TRUE(IsBlack(*magnet->pricetext));
    // Out of reach in both currencies: off from the start, both prices red.
    EXPECT_FALSE(invincible->buyButton->interactable());
    EXPECT_TRUE(IsRed(*invincible->premiumText));
    EXPECT_TRUE(IsRed(*invincible->pricetext));
    // Counted after the shop is open, so that a save made while opening cannot pass for the
    // purchase's own.
    const int savesBefore = cloud->saves;

    ASSERT_TRUE(Click(k_Powerups, "Magnet", "BuyButton"));
    EXPECT_EQ(Data().coins, 0);
    EXPECT_EQ(Data().consumables.at(ConsumableType::COIN_MAG), 1);
    EXPECT_GT(cloud->saves, savesBefore);
    EXPECT_EQ(magnet->countText->text, "1");  // a kind not owned before counts one
    // Both cost 750 and the balance is now 0, so buying the magnet must switch off the x2 row as
    // well as its own.
    for (const char* name : {"Magnet", "x2"}) {
        SCOPED_TRACE(name);
        ShopItemListItem* row = Row(k_Powerups, name);
        EXPECT_FALSE(row->buyButton->interactable());
        EXPECT_TRUE(IsRed(*row->pricetext));
    }
    // A button that is off is not reached by the click, so the count below stays at 1 and no
    // second magnet is bought.
    EXPECT_FALSE(Click(k_Powerups, "Magnet", "BuyButton"));
    EXPECT_EQ(Data().consumables.at(ConsumableType::COIN_MAG), 1);
}

TEST_F(ShopFixture, EachPurchaseReportsTheItemAndEachCurrencyPaidUnderOneNewIdWithTheLevelAsText) {
    // Coins to spare for both purchases, but exactly the 5 premium that the invincibility costs.
    Data().coins = 10000;
    Data().premium = 5;
    Data().rank = 7;
    OpenShop();
    ASSERT_TRUE(Click(k_Powerups, "Magnet", "BuyButton"));
    ASSERT_TRUE(Click(k_Powerups, "Invincible", "BuyButton"));

    std::vector<nlohmann::json> acquired = Events("itemAcquired");
    std::vector<nlohmann::json> spent = Events("itemSpent");
    ASSERT_EQ(acquired.size(), 2u);
    ASSERT_EQ(spent.size(), 3u);  // the magnet costs no premium, so it reports coins only
    // Lowercase hexadecimal groups of 8, 4, 4, 4 and 12 digits. regex_match has to match the whole
    // text, so extra characters around the id fail too.
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    for (const auto& event : acquired) {
        EXPECT_TRUE(std::regex_match(event["transactionId"].get<std::string>(), guid)) << event;
        // The rank is sent as text: a JSON number 7 would not equal "7".
        EXPECT_EQ(event["level"], "7");
        EXPECT_EQ(event["transactionContext"], "store");
        EXPECT_EQ(event["itemType"], "consumable");
        EXPECT_EQ(event["currencyType"], "soft");
        // The number of items received, not the price. Prices and the balance left belong to the
        // itemSpent events.
        EXPECT_EQ(event["amount"], 1);
        EXPECT_FALSE(event.contains("balance"));
    }
    EXPECT_EQ(acquired[0]["itemId"], "Magnet");
    EXPECT_EQ(acquired[1]["itemId"], "Invincible");
    // Two purchases never share an id, while the currencies paid for one purchase do, as the table
    // below checks.
    EXPECT_NE(acquired[0]["transactionId"], acquired[1]["transactionId"]);

    struct Spent {
        // Index into acquired of the purchase whose transaction id this payment must carry.
        size_t purchase;
        const char* currency;
        int amount;
        int balance;
    };
    // Each balance is what is left after that payment: 10000 - 750 = 9250, then 9250 - 1500 =
    // 7750, and 5 - 5 = 0 premium. Coins are reported before premium within one purchase.
    const Spent expected[] = {{0, "soft", 750, 9250}, {1, "soft", 1500, 7750}, {1, "premium", 5, 0}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spent[i]["transactionId"], acquired[expected[i].purchase]["transactionId"]);
        EXPECT_EQ(spent[i]["currencyType"], expected[i].currency);
        EXPECT_EQ(spent[i]["amount"], expected[i].amount);
        EXPECT_EQ(spent[i]["balance"], expected[i].balance);
        EXPECT_EQ(spent[i]["level"], "7");
    }
}

TEST_F(ShopFixture, OwnedCharactersAndThemesShowOwnedOffEvenWhenTheirPriceIsOutOfReach) {
    // Ownership is set before the shop opens, because the rows take their labels from the profile
    // when they are built.
    Data().characters = {"Quillan"};
    Data().themes = {"Day"};
    Data().coins = 10;
    // The hero costs nothing as authored; priced out of reach, an owned one still says Owned.
    CharacterDatabase::GetCharacter("Quillan")->cost = 500;
    OpenShop();
    for (const auto& [tab, list, name] :
         {std::tuple{"CharactersTab", k_Characters, "Quillan"}, std::tuple{"ThemesTab", k_Themes, "Day"}}) {
        SCOPED_TRACE(name);
        OpenTab(tab);
        EXPECT_FALSE(game->IsActive(std::string(k_Body) + k_Powerups));
        // Leaving the power-up list must also let go of its refreshers, so that none stays
        // registered for a list no longer shown.
        EXPECT_EQ(Shop().itemList->refresherCount(), 0u);
        ShopItemListItem* row = Row(list, name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(BuyLabel(*row), "Owned");
        EXPECT_FALSE(row->buyButton->interactable());
        // Switching the button off is not enough: its picture has to change to the disabled one as
        // well.
        EXPECT_EQ(row->buyButton->gameObject().GetComponent<engine::Image>()->sprite, row->disabledButtonSprite);
        EXPECT_FALSE(row->premiumText->gameObject().parent()->activeSelf());  // premium price 0: no tag
    }
    // The price colour follows the balance alone, whether or not the thing is owned: 500 is more
    // than the 10 coins held, so it is red, while the theme's price is within reach and stays
    // black.
    EXPECT_TRUE(IsRed(*Row(k_Characters, "Quillan")->pricetext));
    EXPECT_TRUE(IsBlack(*Row(k_Themes, "Day")->pricetext));
}

TEST_F(ShopFixture, BuyingACharacterOrAThemeOwnsItOnceRebuildsTheListAndReportsNoSpendingForAFreeOne) {
    struct Case {
        const char* tab;
        const char* list;
        const char* name;
        // Pointer to the profile's list of owned names, so one loop can check characters and
        // themes alike through Data().*c.owned.
        std::vector<std::string> GameData::*owned;
    };
    const Case cases[] = {{"CharactersTab", k_Characters, "Quillan", &GameData::characters},
                          {"ThemesTab", k_Themes, "Day", &GameData::themes}};
    // Nothing is owned when the rows are built, so both start out for sale.
    Data().characters.clear();
    Data().themes.clear();
    OpenShop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenTab(c.tab);
        // The first case's event is still pending during the second, so each case counts from what
        // was there before it.
        const size_t acquiredBefore = Events("itemAcquired").size();
        ShopItemListItem* before = Row(c.list, c.name);
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(BuyLabel(*before), "Buy");
        ASSERT_TRUE(Click(c.list, c.name, "BuyButton"));
        // The whole list is compared, so a name added twice would fail.
        EXPECT_EQ(Data().*c.owned, std::vector<std::string>{c.name});
        ShopItemListItem* after = Row(c.list, c.name);
        ASSERT_NE(after, nullptr);
        // The purchase replaces the row, so from here on the old pointer is only compared and must
        // not be followed.
        EXPECT_NE(after, before);  // rebuilt
        EXPECT_EQ(BuyLabel(*after), "Owned");

        std::vector<nlohmann::json> acquired = Events("itemAcquired");
        ASSERT_EQ(acquired.size(), acquiredBefore + 1);
        EXPECT_EQ(acquired.back()["itemId"], c.name);
        EXPECT_EQ(acquired.back()["itemType"], "non_consumable");
        // Both cost nothing in either currency, so no itemSpent event may appear at any point in
        // this test.
        EXPECT_TRUE(Events("itemSpent").empty());
    }
    // A rebuild has to replace the old rows; if it only added new ones, there would be two here.
    EXPECT_EQ(Shop().characterList->Rows().size(), 1u);
    EXPECT_EQ(Shop().themeList->Rows().size(), 1u);
}

TEST_F(ShopFixture, AnAccessoryThePlayerCannotPayForIgnoresTheClick) {
    Data().coins = 299;  // the cap costs 300
    OpenShop();
    OpenTab("AccessoriesTab");
    EXPECT_TRUE(game->IsActive(std::string(k_Body) + "Accessories"));
    EXPECT_FALSE(game->IsActive(std::string(k_Body) + k_Powerups));
    const int savesBefore = cloud->saves;
    // The click does reach the button: unlike a power-up's, an accessory's buy button stays on
    // when the price is too high, and the purchase is refused after the click.
    ASSERT_TRUE(Click(k_Head, "Cap", "BuyButton"));
    EXPECT_EQ(Data().coins, 299);
    EXPECT_TRUE(Data().characterHeadAccessories.empty());
    EXPECT_EQ(cloud->saves, savesBefore);
    ShopItemListItem* cap = Row(k_Head, "Cap");
    EXPECT_TRUE(cap->buyButton->gameObject().activeSelf());
    EXPECT_FALSE(cap->selectButton->gameObject().activeSelf());
    // 299 coins do not cover 300, so the coin price is red. The premium price is 0, which an empty
    // premium balance still covers.
    EXPECT_TRUE(IsRed(*cap->pricetext));
    EXPECT_TRUE(IsBlack(*cap->premiumText));
    EXPECT_TRUE(Events("itemAcquired").empty());
}

TEST_F(ShopFixture, BoughtAccessoriesAreWornOnePerKindAndTheHeroShowsTheWornOne) {
    // Exactly what both cost together: 300 coins for the cap, then 2000 coins and 5 premium for
    // the crown.
    Data().coins = 2300;
    Data().premium = 5;
    OpenShop();
    OpenTab("AccessoriesTab");
    ShopItemListItem* cap = Row(k_Head, "Cap");
    ShopItemListItem* crown = Row(k_Head, "Crown");
    ASSERT_TRUE(cap && crown);
    EXPECT_EQ(cap->premiumText->text, "0");  // both prices show, even 0
    EXPECT_TRUE(cap->premiumText->gameObject().parent()->activeSelf());

    ASSERT_TRUE(Click(k_Head, "Cap", "BuyButton"));
    EXPECT_EQ(Data().coins, 2000);
    EXPECT_EQ(Data().characterHeadAccessories, std::vector<std::string>{"Cap"});
    // The cap's row is updated in place by the purchase, so the pointers taken above stay good for
    // the rest of the test.
    EXPECT_FALSE(cap->buyButton->gameObject().activeSelf());
    // The coin price is switched off two levels above its text, the premium price one level above.
    EXPECT_FALSE(cap->pricetext->gameObject().parent()->parent()->activeSelf());
    EXPECT_FALSE(cap->premiumText->gameObject().parent()->activeSelf());
    EXPECT_EQ(SelectLabel(*cap), "Select");
    ASSERT_TRUE(Click(k_Head, "Crown", "BuyButton"));
    EXPECT_EQ(Data().coins, 0);
    EXPECT_EQ(Data().premium, 0);
    EXPECT_TRUE(Events("itemAcquired").empty());  // accessories are not reported

    Character* hero = game->world().FindObjectOfType<Character>();
    ASSERT_NE(hero, nullptr);
    struct Step {
        const char* row;
        // Expected usedHeadAccessory after the click, which is also the index into the hero's
        // headAccessories; -1 means that nothing is worn.
        int worn;
        const char* capLabel;
        const char* crownLabel;
    };
    // The steps run in order, each from the state the last one left: the cap goes on (0), the
    // crown takes its place (1), and a second click on the crown takes it off (-1).
    const Step steps[] = {{"Cap", 0, "Unselect", "Select"},
                          {"Crown", 1, "Select", "Unselect"},  // the one worn before comes off
                          {"Crown", -1, "Select", "Select"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.row) + " " + std::to_string(step.worn));
        const int savesBefore = cloud->saves;
        ASSERT_TRUE(Click(k_Head, step.row, "SelectButton"));
        EXPECT_EQ(Data().usedHeadAccessory, step.worn);
        EXPECT_GT(cloud->saves, savesBefore);
        EXPECT_EQ(SelectLabel(*cap), step.capLabel);
        EXPECT_EQ(SelectLabel(*crown), step.crownLabel);
        // Only the model at the worn index may be active. With -1 no index matches, so both have
        // to be off.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(hero->headAccessories[static_cast<size_t>(i)]->gameObject().activeSelf(), i == step.worn) << i;
    }
    EXPECT_EQ(Data().usedNeckAccessory, -1);  // the kinds are independent
}

TEST_F(ShopFixture, AReopenedShopShowsWhatIsOwnedAndWornAndClosingUnloadsIt) {
    Data().characterHeadAccessories = {"Cap", "Crown"};
    // Position 1 is the crown; the cap at 0 is owned but not worn.
    Data().usedHeadAccessory = 1;
    Data().characterHandAccessories = {"Lantern"};
    OpenShop();
    Shop().CloseScene();
    // The frames let the unload finish before the scene and its objects are looked up.
    game->Frames(2);
    EXPECT_EQ(game->world().FindScene(ShopUI::k_SceneName), nullptr);
    EXPECT_EQ(game->Find("ShopCanvas"), nullptr);

    OpenShop();
    // The accessories tab is never opened here: the rows are built along with the shop, and
    // activeSelf tells a button's own state even while the panel above it is hidden.
    ShopItemListItem* cap = Row(k_Head, "Cap");
    ShopItemListItem* crown = Row(k_Head, "Crown");
    // Of the same kind as the owned lantern, to show that ownership goes by item and not by kind.
    ShopItemListItem* pennant = Row("Accessories/HandAccessories", "Pennant");
    ASSERT_TRUE(cap && crown && pennant);
    EXPECT_EQ(SelectLabel(*cap), "Select");
    EXPECT_EQ(SelectLabel(*crown), "Unselect");
    EXPECT_TRUE(crown->selectButton->gameObject().activeSelf());
    EXPECT_FALSE(crown->buyButton->gameObject().activeSelf());
    EXPECT_TRUE(pennant->buyButton->gameObject().activeSelf());  // not owned: still for sale
    EXPECT_FALSE(pennant->selectButton->gameObject().activeSelf());
}

TEST_F(ShopFixture, TheBalancesFollowTheProfileWithinOneFrame) {
    OpenShop();
    // Reads both counters anew on each call, so one expression serves before and after a change.
    auto shown = [&] { return std::pair{Shop().coinCounter->text, Shop().premiumCounter->text}; };
    // The starting coins are whatever a new profile holds, so they are read from it and not
    // written out here.
    EXPECT_EQ(shown(), (std::pair<std::string, std::string>{std::to_string(Data().coins), "0"}));
    Data().coins = 1234;
    Data().premium = 56;
    // Nothing tells the shop of the change; the counters have to pick it up by themselves in this
    // one frame.
    game->Frames(1);
    EXPECT_EQ(shown(), (std::pair<std::string, std::string>{"1234", "56"}));

    // Spent on the accessories screen, which is no list.
    OpenTab("AccessoriesTab");
    ASSERT_TRUE(Click(k_Head, "Cap", "BuyButton"));
    // The cap's 300 coins come off 1234. Click has already run the frame in which the counter
    // catches up.
    EXPECT_EQ(shown(), (std::pair<std::string, std::string>{"934", "56"}));
}

// From the loadout's own Shop button: what was bought shows on the loadout once the shop closes.
TEST_F(ShopFixture, APowerUpBoughtFromTheLoadoutsShopShowsOnTheLoadoutWhenTheShopCloses) {
    auto* loadout = game->world().FindObjectOfType<game::LoadoutState>();
    ASSERT_NE(loadout, nullptr);
    // The loadout is refreshed with nothing owned and its chooser checked to be hidden, so the
    // chooser seen at the end can only come from the purchase.
    Data().consumables.clear();
    Data().coins = 1000;
    loadout->Refresh();
    game->Frames(1);
    ASSERT_FALSE(loadout->powerupSelect->activeSelf()) << "no power-up owned, no chooser";
    engine::Button* shopButton = nullptr;
    // Found by name, since the test does not fix where the loadout keeps it; its own path is then
    // passed to ClickButton.
    for (engine::Button* button : game->world().FindObjectsOfType<engine::Button>())
        if (button->gameObject().name() == "ShopButton") shopButton = button;
    ASSERT_NE(shopButton, nullptr);
    ASSERT_TRUE(game->ClickButton(shopButton->gameObject().Path()));
    game->Frames(2);
    ASSERT_TRUE(Click(k_Powerups, "Magnet", "BuyButton"));
    ASSERT_TRUE(game->ClickButton("ShopCanvas/Panel/Header/CloseButton"));
    game->Frames(2);
    EXPECT_EQ(game->Find("ShopCanvas"), nullptr) << "the shop is unloaded";
    // The test does not call Refresh() again: the loadout has to notice by itself that the shop
    // has closed.
    EXPECT_TRUE(loadout->powerupSelect->activeSelf()) << "the loadout offers the magnet it now owns";
}

TEST_F(ShopFixture, TheExtraButtonIsOff) {
    OpenShop();
    EXPECT_FALSE(Shop().moreCurrencyButton->interactable());
}

TEST_F(ShopFixture, ABalanceThatFellSinceTheRowsWereRefreshedIsNeverPaidBelowZero) {
    // As when a profile saved on another device is loaded while the shop is open: the rows
    // still offer what the old balance could pay for.
    Data().characters.clear();
    CharacterDatabase::GetCharacter("Quillan")->cost = 100;
    OpenShop();
    // No frame or refresh follows, so the magnet's button is still on and the click below arrives.
    // Only a fresh look at the balance stops the purchase, which would leave 50 - 750 = -700
    // coins.
    Data().coins = 50;
    ASSERT_TRUE(Click(k_Powerups, "Magnet", "BuyButton"));
    EXPECT_TRUE(Data().consumables.empty());

    // Plenty of coins while the tab opens, so that Quillan at 100 is offered; the balance then
    // drops before the click, as it did for the magnet.
    Data().coins = 25000;
    OpenTab("CharactersTab");
    Data().coins = 50;
    ASSERT_TRUE(Click(k_Characters, "Quillan", "BuyButton"));
    EXPECT_TRUE(Data().characters.empty());
    // Left as it was, where an unchecked purchase would have made it -50.
    EXPECT_EQ(Data().coins, 50);
    EXPECT_TRUE(Events("itemAcquired").empty());
}
