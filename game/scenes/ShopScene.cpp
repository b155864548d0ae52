/*
 * Builds the shop's object tree and wires it up. The recipe's lambda makes the canvas, panel and
 * header first, then asks for the content; on failure it shows the error and stops, so neither
 * lists nor tabs are made. Otherwise it adds three hidden list columns and an accessories column,
 * which share one row template built by BuildRow. The controlling component sits on the panel and
 * receives pointers to the parts, while ShopTabs opens the power-ups at start and forwards later
 * taps to it. Click callbacks hold handles, so a tap after the target is gone does nothing.
 */
#include "game/scenes/ShopScene.h"

#include <array>
#include <functional>
#include <string>

#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VerticalList.h"
#include "game/UI/Shop/MyShopAccessories.h"
#include "game/UI/Shop/ShopCharacterList.h"
#include "game/UI/Shop/ShopItemList.h"
#include "game/UI/Shop/ShopThemeList.h"
#include "game/UI/Shop/ShopUI.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/ScreenBuilder.h"

namespace game::scenes {

namespace {

using engine::TextAlignment;

// Leaves an even margin round the 84-unit picture: (112 - 84) / 2 = 14 above and below, the same
// figure as its offset from the left.
constexpr float k_RowHeight = 112.0f;
// The tab strip and the body are placed from this height too, so a change here moves them along
// with the header.
constexpr float k_HeaderHeight = 76.0f;
constexpr float k_TabHeight = 56.0f;
constexpr glm::vec4 k_BuyColor{0.16f, 0.66f, 0.32f, 1.0f};
constexpr glm::vec4 k_OwnedColor{0.55f, 0.58f, 0.64f, 1.0f};
constexpr glm::vec4 k_BadgeColor{0.86f, 0.46f, 0.08f, 1.0f};
constexpr glm::vec4 k_TabColor{0.16f, 0.19f, 0.27f, 1.0f};
constexpr glm::vec4 k_SectionText{0.98f, 0.78f, 0.3f, 1.0f};
// BuildRow uses this both as the sprite the row item is told about and as the one the button
// starts with, so the two stay equal.
constexpr const char* k_BuySprite = "shop_buy";
constexpr const char* k_OwnedSprite = "shop_owned";

// A text that shrinks to fit its box rather than run out of it.
engine::Text& FittedLabel(engine::GameObject& parent, const char* name, std::string text, glm::vec2 anchor,
                          glm::vec2 position, glm::vec2 size, int fontSize, TextAlignment alignment, glm::vec4 color) {
    // The text may shrink from fontSize down to 12, so a price label made with 22 ranges over 12
    // to 22 and a caller's fontSize must not be below 12. Wrapping is off so that a long text
    // shrinks on its one line instead of breaking onto a second.
    engine::Text& label = ScreenBuilder::Label(parent, name, std::move(text), anchor, position, size, fontSize,
                                               alignment, color);
    label.wrap = false;
    label.autoSize = true;
    label.maxFontSize = fontSize;
    label.minFontSize = 12;
    return label;
}

// A button whose caption shrinks to fit it.
engine::Button& FittedButton(engine::GameObject& parent, const char* name, std::string caption, glm::vec2 anchor,
                             glm::vec2 position, glm::vec2 size, glm::vec4 color, int fontSize) {
    engine::Button& button = ScreenBuilder::AddButton(parent, name, std::move(caption), anchor, position, size, color);
    // AddButton is given no font size, so the size goes onto the caption's text once the button
    // exists. If no text is found, the button is returned as it came.
    if (auto* label = button.gameObject().GetComponentInChildren<engine::Text>(true)) {
        label->wrap = false;
        label->autoSize = true;
        label->maxFontSize = fontSize;
        label->minFontSize = 12;
    }
    return button;
}

// One row: the picture with its owned count, the name, the prices, and the buy and select
// buttons on the right. The coin price sits two levels below its holder, which the
// accessories hide once one is owned; the premium tag is the premium price's parent.
void BuildRow(engine::GameObject& root) {
    auto& rect = root.AddComponent<engine::UIRect>();
    rect.sizeDelta = {0.0f, k_RowHeight};
    engine::Image& card = ScreenBuilder::AddImage(root, ScreenBuilder::k_Card);
    card.sprite = "rounded";
    card.raycastTarget = false;  // drags over a row scroll the list
    // Each part made below that a list has to fill or switch is stored in this item, so nobody
    // needs to search the row by name. The empty name and the zero prices stand until a list fills
    // them.
    auto& row = root.AddComponent<ShopItemListItem>();
    row.buyButtonSprite = k_BuySprite;
    row.disabledButtonSprite = k_OwnedSprite;

    row.icon = &ScreenBuilder::Picture(root, "Icon", "", {0.0f, 0.5f}, {14.0f, 0.0f}, {84.0f, 84.0f});
    // The owned count, a badge on the picture's corner (shown by the power-up list only).
    engine::GameObject& badge = root.CreateChild("CountBadge");
    badge.AddComponent<engine::UIRect>().Place({0.0f, 0.5f}, {70.0f, 28.0f}, {36.0f, 36.0f});
    engine::Image& dot = ScreenBuilder::AddImage(badge, k_BadgeColor);
    dot.sprite = "circle";
    dot.raycastTarget = false;
    engine::GameObject& count = badge.CreateChild("Count");
    count.AddComponent<engine::UIRect>().Stretch();
    engine::Text& countText = ScreenBuilder::AddLabel(count, "0", 18, TextAlignment::MiddleCenter);
    countText.wrap = false;
    countText.autoSize = true;
    countText.maxFontSize = 18;
    row.countText = &countText;
    // Hidden at first, but countText already points at the text inside, so a list can write the
    // count and then show the badge.
    badge.SetActive(false);

    row.nameText = &FittedLabel(root, "Name", "", {0.0f, 1.0f}, {124.0f, -12.0f}, {226.0f, 38.0f}, 26,
                                TextAlignment::MiddleLeft, ScreenBuilder::k_DarkText);

    // Prices, CoinTag and Price form a chain of three. Adding or removing a level changes which
    // object lies two above the price text, and with it what the accessories hide.
    engine::GameObject& prices = root.CreateChild("Prices");
    prices.AddComponent<engine::UIRect>().Place({0.0f, 0.0f}, {124.0f, 12.0f}, {116.0f, 40.0f});
    engine::GameObject& coinTag = prices.CreateChild("CoinTag");
    coinTag.AddComponent<engine::UIRect>().Stretch();
    ScreenBuilder::Picture(coinTag, "Coin", "coin", {0.0f, 0.5f}, {0.0f, 0.0f}, {28.0f, 28.0f});
    // The coin and its gap take 34 and the number 82, together the holder's width of 116. The
    // holder starts at 124, so it ends at 240, just before the premium tag at 244.
    row.pricetext = &FittedLabel(coinTag, "Price", "0", {0.0f, 0.5f}, {34.0f, 0.0f}, {82.0f, 36.0f}, 22,
                                 TextAlignment::MiddleLeft, ScreenBuilder::k_DarkText);

    // No holder lies between here: hiding the premium text's parent takes the gem and the number
    // away together. Again the widths add up, 34 + 62 = 96.
    engine::GameObject& premiumTag = root.CreateChild("PremiumTag");
    premiumTag.AddComponent<engine::UIRect>().Place({0.0f, 0.0f}, {244.0f, 12.0f}, {96.0f, 40.0f});
    ScreenBuilder::Picture(premiumTag, "Gem", "premium", {0.0f, 0.5f}, {0.0f, 0.0f}, {28.0f, 28.0f});
    row.premiumText = &FittedLabel(premiumTag, "PremiumPrice", "0", {0.0f, 0.5f}, {34.0f, 0.0f}, {62.0f, 36.0f}, 22,
                                   TextAlignment::MiddleLeft, ScreenBuilder::k_DarkText);

    engine::Button& buy = FittedButton(root, "BuyButton", "Buy", {1.0f, 0.5f}, {-14.0f, 0.0f}, {132.0f, 60.0f},
                                       ScreenBuilder::k_White, 22);
    buy.gameObject().GetComponent<engine::Image>()->sprite = k_BuySprite;
    row.buyButton = &buy;
    // Takes the same place and size as the buy button, so just one of the two should be active at
    // a time. The row starts with buy shown and select hidden; code that shows this one has to
    // hide the other.
    engine::Button& select = FittedButton(root, "SelectButton", MyShopAccessories::k_SelectLabel, {1.0f, 0.5f},
                                          {-14.0f, 0.0f}, {132.0f, 60.0f}, ScreenBuilder::k_ButtonColor, 22);
    select.gameObject().GetComponent<engine::Image>()->sprite = "pill";
    row.selectButton = &select;
    select.gameObject().SetActive(false);
}

engine::Template& RowTemplate(engine::World& world) {
    auto& templates = world.System<engine::TemplateRegistry>();
    // The registry belongs to the world and may already hold the template from an earlier load of
    // the shop, so it is looked up by name and registered only on a miss.
    if (engine::Template* made = templates.Find(ShopScene::k_RowTemplateName)) return *made;
    return templates.Register(ShopScene::k_RowTemplateName, BuildRow);
}

// A scrolling column filling the content area, hidden until its tab opens it.
engine::GameObject& AddColumn(engine::GameObject& parent, const char* name) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Stretch();
    auto& list = object.AddComponent<engine::VerticalList>();
    list.scrollable = true;
    list.spacing = 10.0f;
    list.paddingTop = 4.0f;
    list.paddingBottom = 12.0f;
    // Switched off before the caller adds its list component, so the four columns, which fill the
    // same area, do not show on top of each other while the scene is being built.
    object.SetActive(false);
    return object;
}

// A heading and a column of rows of one accessory kind, inside the accessories' scrolling list.
engine::GameObject& AddAccessorySection(engine::GameObject& list, const char* heading, const char* name) {
    // The heading and the rows' column are siblings in the outer list. Rows are added to the
    // returned column alone, so filling or emptying it leaves the heading in place.
    engine::GameObject& title = list.CreateChild(std::string(name) + "Heading");
    title.AddComponent<engine::UIRect>().sizeDelta = {0.0f, 40.0f};
    engine::Text& text = ScreenBuilder::AddLabel(title, heading, 24, TextAlignment::LowerLeft, k_SectionText);
    text.wrap = false;
    engine::GameObject& root = list.CreateChild(name);
    root.AddComponent<engine::UIRect>().sizeDelta = {0.0f, 0.0f};
    // Only the outer column is told to scroll; this one just stacks its rows, with the same
    // spacing of 10 as the other lists.
    root.AddComponent<engine::VerticalList>().spacing = 10.0f;
    return root;
}

// Opens the power-ups when the shop starts and keeps the tabs' look in step with the open one.
class ShopTabs : public engine::Component {
public:
    engine::Handle<ShopUI> shop;
    engine::Handle<engine::GameObject> accessoriesScreen;
    std::array<engine::Handle<engine::Image>, 4> tabs;

    // The values double as indices into tabs, and must match the order of k_Captions and k_Names
    // in the recipe, where button i calls Select(i).
    enum Tab { POWERUPS = 0, CHARACTERS = 1, THEMES = 2, ACCESSORIES = 3 };

    // Opens the list for one tab and repaints all the tabs, the chosen one in the button colour
    // and the others in the tab colour. If the shop is gone it returns before changing anything,
    // so the highlight does not move without a list being opened.
    void Select(int tab) {
        ShopUI* frame = shop.Get();
        if (!frame) return;
        // The accessories component sits on the panel rather than on its column, so the column is
        // switched here. For CHARACTERS the test is 1 == 3, which hides it; for ACCESSORIES it is
        // 3 == 3, which shows it.
        if (engine::GameObject* screen = accessoriesScreen.Get()) screen->SetActive(tab == ACCESSORIES);
        switch (tab) {
            case POWERUPS: frame->OpenItemList(); break;
            case CHARACTERS: frame->OpenCharacterList(); break;
            case THEMES: frame->OpenThemeList(); break;
            default: frame->OpenAccessoriesList(); break;
        }
        for (size_t i = 0; i < tabs.size(); ++i)
            if (engine::Image* look = tabs[i].Get())
                look->color = static_cast<int>(i) == tab ? ScreenBuilder::k_ButtonColor : k_TabColor;
    }

protected:
    // Every column starts hidden and every tab starts in the plain colour, so this first selection
    // is what fills the screen. It relies on running after the recipe has set the handles, since
    // Select does nothing without the shop.
    void OnStart() override { Select(POWERUPS); }
};

}  // namespace

engine::SceneRecipe ShopScene::Recipe(platform::AnalyticsService* analytics) {
    // The pointer is copied into the lambda, which runs when the scene is built, so the service
    // has to live at least that long, and longer for the shop and lists that keep it.
    return {ShopUI::k_SceneName, [analytics](engine::Scene& scene) {
                engine::World& world = scene.world();
                engine::GameObject& canvasObject = world.CreateObject("ShopCanvas");
                canvasObject.AddComponent<engine::Canvas>().sortOrder = k_SortOrder;
                // Opaque, so that nothing of the screen below shows through or takes a touch.
                engine::GameObject& panel = canvasObject.CreateChild("Panel");
                panel.AddComponent<engine::UIRect>().Stretch();
                ScreenBuilder::AddImage(panel, {ScreenBuilder::k_Panel.r, ScreenBuilder::k_Panel.g,
                                                ScreenBuilder::k_Panel.b, 1.0f});
                // Added before the header because the header's counters and buttons are stored in
                // it as they are made.
                auto& shop = panel.AddComponent<ShopUI>();
                shop.analytics = analytics;

                // Along the top: the title, the balances, and the way out.
                engine::GameObject& header = panel.CreateChild("Header");
                ScreenBuilder::TopStrip(header, 0.0f, k_HeaderHeight);
                ScreenBuilder::AddImage(header, {0.1f, 0.13f, 0.2f, 1.0f});
                FittedLabel(header, "Title", "Shop", {0.0f, 0.5f}, {16.0f, 0.0f}, {110.0f, 56.0f}, 34,
                            TextAlignment::MiddleLeft, ScreenBuilder::k_LightText);
                // The header's parts follow one another from the left: the coin icon takes 132 to
                // 162, its balance 166 to 270, and the premium icon starts at 276. Widening one
                // means moving those after it.
                ScreenBuilder::Picture(header, "CoinIcon", "coin", {0.0f, 0.5f}, {132.0f, 0.0f}, {30.0f, 30.0f});
                shop.coinCounter = &FittedLabel(header, "Coins", "0", {0.0f, 0.5f}, {166.0f, 0.0f}, {104.0f, 44.0f},
                                                24, TextAlignment::MiddleLeft, ScreenBuilder::k_LightText);
                ScreenBuilder::Picture(header, "PremiumIcon", "premium", {0.0f, 0.5f}, {276.0f, 0.0f},
                                       {30.0f, 30.0f});
                shop.premiumCounter = &FittedLabel(header, "Premium", "0", {0.0f, 0.5f}, {310.0f, 0.0f},
                                                   {64.0f, 44.0f}, 24, TextAlignment::MiddleLeft,
                                                   ScreenBuilder::k_LightText);
                shop.moreCurrencyButton = &FittedButton(header, "MoreButton", "+", {0.0f, 0.5f}, {378.0f, 0.0f},
                                                        {48.0f, 48.0f}, ScreenBuilder::k_QuietButton, 26);
                engine::Button& close = FittedButton(header, "CloseButton", "Close", {1.0f, 0.5f}, {-10.0f, 0.0f},
                                                     {92.0f, 52.0f}, ScreenBuilder::k_QuietButton, 20);
                // The listener outlives this function, so it keeps a handle and asks it for the
                // shop at each click instead of holding a reference.
                engine::Handle<ShopUI> shopHandle(&shop);
                close.onClick.AddListener([shopHandle] {
                    if (ShopUI* frame = shopHandle.Get()) frame->CloseScene();
                });

                engine::GameObject& body = panel.CreateChild("Body");
                // The top inset is 76 + 56 + 22 = 154. The tab strip starts at 76 + 12 = 88 and
                // ends at 144, which leaves 10 between the tabs and the rows.
                ScreenBuilder::Inset(body, 16.0f, k_HeaderHeight + k_TabHeight + 22.0f, 16.0f, 12.0f);

                // Asked for after the header is complete, so that a failure still leaves a shop
                // with a working Close button. The error text then takes the body's place and the
                // early return skips the lists, the accessories and the tabs.
                engine::Result<const content::RegisteredContent*> content =
                    content::ContentLibrary::Instance().Ensure(world);
                if (!content) {
                    engine::Text& error = ScreenBuilder::Label(body, "ContentError", content.error(), {0.5f, 0.5f},
                                                               {0.0f, 0.0f}, {480.0f, 300.0f}, 18,
                                                               TextAlignment::MiddleCenter, {1.0f, 0.3f, 0.3f, 1.0f});
                    error.wrap = true;
                    return;
                }
                // The shop gets a plain pointer; ownership stays with the content.
                shop.consumableDatabase = content.value()->consumables.get();
                engine::Template& row = RowTemplate(world);

                engine::GameObject& items = AddColumn(body, "PowerupList");
                auto& itemList = items.AddComponent<ShopItemList>();
                engine::GameObject& characters = AddColumn(body, "CharacterList");
                auto& characterList = characters.AddComponent<ShopCharacterList>();
                engine::GameObject& themes = AddColumn(body, "ThemeList");
                auto& themeList = themes.AddComponent<ShopThemeList>();
                // The element type is spelled out because the three pointers have different types,
                // and a braced list of them would not deduce a common one. Through their shared
                // base all three get the same row template and report to the same service, and
                // each puts its rows into its own column.
                for (ShopList* list : std::initializer_list<ShopList*>{&itemList, &characterList, &themeList}) {
                    list->prefabItem = &row;
                    list->listRoot = &list->gameObject();
                    list->analytics = analytics;
                }
                shop.itemList = &itemList;
                shop.characterList = &characterList;
                shop.themeList = &themeList;

                // The accessories: the three kinds one under the other in one scrolling column
                // (three side by side would not fit a phone held upright).
                engine::GameObject& accessoriesScreen = AddColumn(body, "Accessories");
                // It goes on the panel because the panel is active, while its column stays hidden
                // until the tab is opened.
                auto& accessories = panel.AddComponent<MyShopAccessories>();  // builds at start, shown or not
                accessories.prefabItem = &row;
                accessories.headRoot = &AddAccessorySection(accessoriesScreen, "Head", "HeadAccessories");
                accessories.neckRoot = &AddAccessorySection(accessoriesScreen, "Neck", "NeckAccessories");
                accessories.handRoot = &AddAccessorySection(accessoriesScreen, "Hand", "HandAccessories");
                shop.accessoriesList = &accessories;

                // The tabs, under the header.
                auto& tabs = panel.AddComponent<ShopTabs>();
                tabs.shop = &shop;
                tabs.accessoriesScreen = &accessoriesScreen;
                engine::GameObject& strip = panel.CreateChild("Tabs");
                ScreenBuilder::TopStrip(strip, k_HeaderHeight + 12.0f, k_TabHeight, 12.0f);
                // These captions and the names below are read with the same index, which is also
                // the tab number given to Select, so all three orders must change together.
                constexpr std::array<const char*, 4> k_Captions{"Power-ups", "Characters", "Themes", "Accessories"};
                constexpr std::array<const char*, 4> k_Names{"PowerupsTab", "CharactersTab", "ThemesTab",
                                                             "AccessoriesTab"};
                engine::Handle<ShopTabs> tabsHandle(&tabs);
                for (size_t i = 0; i < k_Captions.size(); ++i) {
                    // Four equal tabs across the strip, a small gap between them.
                    engine::Button& tab = FittedButton(strip, k_Names[i], k_Captions[i], {0.0f, 0.5f}, {0.0f, 0.0f},
                                                       {0.0f, k_TabHeight}, k_TabColor, 19);
                    // The anchors set the width, so the zero width passed above does not matter.
                    // Tab 1 spans 0.25 to 0.5 of the strip, and the -6 with a centred pivot takes
                    // 3 off each side, which leaves 6 between neighbours.
                    auto* place = tab.gameObject().GetComponent<engine::UIRect>();
                    place->anchorMin = {static_cast<float>(i) / 4.0f, 0.0f};
                    place->anchorMax = {static_cast<float>(i + 1) / 4.0f, 1.0f};
                    place->pivot = {0.5f, 0.5f};
                    place->anchoredPosition = {0.0f, 0.0f};
                    place->sizeDelta = {-6.0f, 0.0f};
                    // Stored at the tab's own number, so Select can colour it by comparing the
                    // index.
                    tabs.tabs[i] = tab.gameObject().GetComponent<engine::Image>();
                    // A separate int for the listener to copy: the loop counter changes with every
                    // pass, and Select takes an int.
                    const int index = static_cast<int>(i);
                    tab.onClick.AddListener([tabsHandle, index] {
                        if (ShopTabs* owner = tabsHandle.Get()) owner->Select(index);
                    });
                }
            }};
}

}  // namespace game::scenes
