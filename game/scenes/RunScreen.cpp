/*
 * Assembles the in-run display, the pause menu and the second-chance popup on one canvas, and
 * stores the parts that change later in a GameState component. Build adds that component first,
 * because the helpers write into it and the button listeners hold a handle to it. Presses go
 * straight to GameState or the runner's controller; no game rule is decided here. The canvas, the
 * countdown and both popups are left inactive, so they appear only once something activates them.
 */
#include "game/scenes/RunScreen.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/VerticalList.h"
#include "game/Characters/CharacterInputController.h"
#include "game/scenes/ScreenBuilder.h"

namespace game::scenes {

namespace {

using Align = engine::TextAlignment;
using SB = ScreenBuilder;

constexpr glm::vec4 k_BarColor{0.05f, 0.07f, 0.12f, 0.55f};
// The bar's tint at a lower alpha, 0.3 against 0.55, so more of the scene shows through.
constexpr glm::vec4 k_UnderBarColor{0.05f, 0.07f, 0.12f, 0.3f};
constexpr glm::vec4 k_Gold{1.0f, 0.84f, 0.3f, 1.0f};
constexpr glm::vec4 k_AlertColor{0.62f, 0.12f, 0.12f, 0.95f};
constexpr glm::vec4 k_PremiumButton{0.98f, 0.62f, 0.15f, 1.0f};
constexpr glm::vec4 k_GhostBlue{0.6f, 0.88f, 1.0f, 1.0f};

// A picture that lets touches through to the runner's swipes.
engine::Image& Picture(engine::GameObject& parent, const char* name, const char* sprite, glm::vec2 anchor,
                       glm::vec2 position, glm::vec2 size, glm::vec4 color = {1, 1, 1, 1}) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    engine::Image& image = SB::AddImage(object, color);
    image.sprite = sprite;
    image.raycastTarget = false;
    return image;
}

// A one-line figure that starts as "0". It never wraps, and it takes no touches, so a swipe that
// begins on it still reaches the runner.
engine::Text& Figure(engine::GameObject& parent, const char* name, glm::vec2 anchor, glm::vec2 position,
                     glm::vec2 size, int fontSize, Align alignment, glm::vec4 color = SB::k_LightText) {
    engine::Text& text = SB::Label(parent, name, "0", anchor, position, size, fontSize, alignment, color);
    text.wrap = false;
    text.raycastTarget = false;
    return text;
}

// The figures along the top, the hearts, the power-up zone and the carried power-up.
void BuildDisplay(engine::GameObject& wholeUI, GameState& state, const RunWorld& run) {
    engine::GameObject& bar = wholeUI.CreateChild("TopBar");
    SB::TopStrip(bar, 0.0f, 76.0f);
    SB::AddImage(bar, k_BarColor).raycastTarget = false;

    // Left: the run's diamonds and premium; the middle: the score; the pause button sits right.
    Picture(bar, "CoinIcon", "diamond", {0.0f, 0.5f}, {14.0f, 0.0f}, {34.0f, 34.0f});
    state.coinText = &Figure(bar, "Coins", {0.0f, 0.5f}, {54.0f, 0.0f}, {84.0f, 40.0f}, 26, Align::MiddleLeft);
    Picture(bar, "PremiumIcon", "premium", {0.0f, 0.5f}, {140.0f, 0.0f}, {30.0f, 30.0f});
    state.premiumText =
        &Figure(bar, "Premium", {0.0f, 0.5f}, {176.0f, 0.0f}, {56.0f, 40.0f}, 26, Align::MiddleLeft, k_Gold);
    state.scoreText = &Figure(bar, "Score", {0.5f, 0.5f}, {40.0f, 0.0f}, {200.0f, 48.0f}, 34, Align::MiddleCenter);

    // Under the bar: the multiplier left, the distance in the middle, the hearts right, on a
    // light shade so that they read over a bright sky.
    engine::GameObject& under = wholeUI.CreateChild("UnderBar");
    // Begins at 76, the height given to the bar above, so the two strips meet; change both numbers
    // together.
    SB::TopStrip(under, 76.0f, 46.0f);
    SB::AddImage(under, k_UnderBarColor).raycastTarget = false;
    state.multiplierText =
        &Figure(wholeUI, "Multiplier", {0.0f, 1.0f}, {14.0f, -84.0f}, {110.0f, 40.0f}, 28, Align::MiddleLeft, k_Gold);
    state.multiplierText->text = "x 0";
    state.distanceText = &Figure(wholeUI, "Distance", {0.5f, 1.0f}, {40.0f, -84.0f}, {200.0f, 40.0f}, 26,
                                 Align::MiddleCenter);
    state.distanceText->text = "0m";
    // Left of the distance during a race: how far the player leads the ghost of the best run.
    state.ghostLeadText = &Figure(wholeUI, "GhostLead", {0.5f, 1.0f}, {-110.0f, -84.0f}, {110.0f, 40.0f}, 24,
                                  Align::MiddleRight, k_GhostBlue);
    state.ghostLeadText->text = "+0m";
    // Only the text is switched off here, so the distance beside it shows whether or not there is
    // a ghost.
    state.ghostLeadText->gameObject().SetActive(false);

    engine::GameObject& hearts = wholeUI.CreateChild("Lives");
    hearts.AddComponent<engine::UIRect>().Place({1.0f, 1.0f}, {-14.0f, -84.0f}, {120.0f, 36.0f});
    // Hearts stand 40 apart from x = 4, so the first three are at 4, 44 and 84. The row is 120
    // wide, and a fourth at 124 would fall outside it: raising k_MaxLives means widening the row.
    for (int i = 0; i < GameState::k_MaxLives; ++i)
        Picture(hearts, "Heart", "heart", {0.0f, 0.5f}, {4.0f + 40.0f * static_cast<float>(i), 0.0f}, {34.0f, 32.0f});
    // The state gets the row, not the single hearts. They share one name, so child order is what
    // tells them apart.
    state.lifeRectTransform = &hearts;

    engine::GameObject& zone = wholeUI.CreateChild("PowerupZone");
    auto& zoneRect = zone.AddComponent<engine::UIRect>();
    // Anchors and pivot share the top left corner, so the position is the offset between the two
    // corners and the zone extends downwards.
    zoneRect.anchorMin = zoneRect.anchorMax = zoneRect.pivot = {0.0f, 1.0f};
    zoneRect.anchoredPosition = {14.0f, -138.0f};
    // Room for four icons 74 high with 8 between them: 4 * 74 + 3 * 8 = 320. A fifth would need
    // 402.
    zoneRect.sizeDelta = {64.0f, 340.0f};
    zone.AddComponent<engine::VerticalList>().spacing = 8.0f;
    state.powerupZone = &zone;

    // The carried power-up: pressed, it starts.
    engine::GameObject& carried = wholeUI.CreateChild("Inventory");
    carried.AddComponent<engine::UIRect>().Place({1.0f, 0.0f}, {-20.0f, 28.0f}, {96.0f, 96.0f});
    SB::AddImage(carried, k_BarColor).sprite = "circle";
    auto& use = carried.AddComponent<engine::Button>();
    // Copied out because the listener outlives this call and must not hold on to `run`. The handle
    // is resolved at each press, so a press after the controller has gone does nothing.
    engine::Handle<CharacterInputController> runner = run.characterController;
    use.onClick.AddListener([runner] {
        if (CharacterInputController* controller = runner.Get()) controller->UseInventory();
    });
    state.inventoryIcon = &Picture(carried, "Icon", "", {0.5f, 0.5f}, {0.0f, 0.0f}, {64.0f, 64.0f});
    // The whole slot is hidden, while the state holds only the icon inside it; whoever shows the
    // slot has to activate the icon's parent.
    carried.SetActive(false);
}

// Popup returns the inner panel, which takes the widgets; its parent is the object to show and
// hide. The state is therefore given the parent, as hiding the panel alone would leave the rest of
// the popup up.
void BuildPauseMenu(engine::GameObject& canvas, GameState& state) {
    engine::GameObject& panel = SB::Popup(canvas, "PauseMenu", {420.0f, 330.0f});
    engine::GameObject& menu = *panel.parent();
    SB::Label(panel, "Title", "Paused", {0.5f, 1.0f}, {0.0f, -36.0f}, {380.0f, 60.0f}, 40);
    engine::Handle<GameState> self(&state);
    SB::AddButton(panel, "Resume", "Resume", {0.5f, 1.0f}, {0.0f, -120.0f}, {340.0f, 72.0f})
        .onClick.AddListener([self] {
            if (GameState* run = self.Get()) run->Resume();
        });
    // Placed 96 below Resume, which is 72 high, leaving 24 between the two.
    SB::AddButton(panel, "Quit", "Quit to the menu", {0.5f, 1.0f}, {0.0f, -216.0f}, {340.0f, 72.0f},
                  SB::k_QuietButton)
        .onClick.AddListener([self] {
            if (GameState* run = self.Get()) run->QuitToLoadout();
        });
    menu.SetActive(false);
    state.pauseMenu = &menu;
}

// Offers three ways on: pay premium, watch an ad or give up. Each button only forwards to the
// state, so whether the player can pay has to be settled there. As in the pause menu, the state
// receives the panel's parent.
void BuildSecondChance(engine::GameObject& canvas, GameState& state) {
    engine::GameObject& panel = SB::Popup(canvas, "GameOverPopup", {460.0f, 600.0f});
    engine::GameObject& popup = *panel.parent();
    SB::Label(panel, "Title", "Second chance?", {0.5f, 1.0f}, {0.0f, -40.0f}, {420.0f, 56.0f}, 38);
    SB::Label(panel, "Text", "Keep running from where you fell.", {0.5f, 1.0f}, {0.0f, -100.0f}, {420.0f, 36.0f},
              22, Align::MiddleCenter, SB::k_QuietText);

    engine::Handle<GameState> self(&state);
    // The 3 is plain caption text; changing it here does not change what PremiumForLife charges.
    engine::Button& premium = SB::AddButton(panel, "PremiumForLife", "Continue for 3", {0.5f, 1.0f},
                                            {0.0f, -160.0f}, {380.0f, 76.0f}, k_PremiumButton, SB::k_DarkText);
    premium.onClick.AddListener([self] {
        if (GameState* run = self.Get()) run->PremiumForLife();
    });
    Picture(premium.gameObject(), "PremiumIcon", "premium", {0.0f, 0.5f}, {18.0f, 0.0f}, {34.0f, 34.0f});
    state.premiumForLifeButton = &premium;

    engine::GameObject& owned = panel.CreateChild("Owned");
    owned.AddComponent<engine::UIRect>().Place({0.5f, 1.0f}, {0.0f, -244.0f}, {380.0f, 34.0f});
    // The row is laid out by hand from its left edge: the caption runs from 100 to 250, the icon
    // from 260 to 286, and the count starts at 292. The caption is right-aligned to stay close to
    // the icon.
    SB::Label(owned, "Caption", "You have", {0.0f, 0.5f}, {100.0f, 0.0f}, {150.0f, 34.0f}, 22, Align::MiddleRight,
              SB::k_QuietText);
    Picture(owned, "PremiumIcon", "premium", {0.0f, 0.5f}, {260.0f, 0.0f}, {26.0f, 26.0f});
    state.premiumCurrencyOwned =
        &SB::Label(owned, "Count", "0", {0.0f, 0.5f}, {292.0f, 0.0f}, {80.0f, 34.0f}, 22, Align::MiddleLeft, k_Gold);

    SB::AddButton(panel, "RewardedChance", "Watch an ad to continue", {0.5f, 1.0f}, {0.0f, -300.0f},
                  {380.0f, 76.0f})
        .onClick.AddListener([self] {
            if (GameState* run = self.Get()) run->GameOver_Rewarded_Chance();
        });
    SB::AddButton(panel, "GiveUp", "Give up", {0.5f, 1.0f}, {0.0f, -396.0f}, {380.0f, 68.0f}, SB::k_QuietButton)
        .onClick.AddListener([self] {
            if (GameState* run = self.Get()) run->GameOver();
        });

    // Shown when the results cannot be reached; giving up waits for a connection.
    engine::GameObject& alert = panel.CreateChild("AlertPanel");
    // Hung from the panel's bottom, it reaches up to 22 + 84 = 106. "Give up" ends 600 - 396 - 68
    // = 136 above the same edge, so the alert can show without covering a button.
    alert.AddComponent<engine::UIRect>().Place({0.5f, 0.0f}, {0.0f, 22.0f}, {420.0f, 84.0f});
    SB::AddImage(alert, k_AlertColor).sprite = "rounded";
    engine::Text& message = SB::Label(alert, "Text", "No connection. Connect to the internet to see your results.",
                                      {0.5f, 0.5f}, {0.0f, 0.0f}, {396.0f, 76.0f}, 20);
    message.wrap = true;
    // Has its own switch apart from the popup's, so opening the popup does not bring up the alert.
    alert.SetActive(false);
    state.alertPanel = &alert;

    popup.SetActive(false);
    state.gameOverPopup = &popup;
}

}  // namespace

// The registry belongs to the world, so the first call in a world registers the template and later
// calls return that same one.
engine::Template& RunScreen::PowerupIconTemplate(engine::World& world) {
    auto& templates = world.System<engine::TemplateRegistry>();
    if (engine::Template* made = templates.Find(k_PowerupIconName)) return *made;
    // The builder captures nothing and works only on the root it is given, so the registry can
    // keep it after this call returns.
    return templates.Register(k_PowerupIconName, [](engine::GameObject& root) {
        auto& rect = root.AddComponent<engine::UIRect>();
        // The height holds the 54 picture at the top and the 14 bar raised 2 from the bottom, with
        // 4 left between them. No position is set, since the zone's vertical list places the
        // icons.
        rect.sizeDelta = {64.0f, 74.0f};
        auto& icon = root.AddComponent<PowerupIcon>();

        engine::GameObject& picture = root.CreateChild("Icon");
        picture.AddComponent<engine::UIRect>().Place({0.5f, 1.0f}, {0.0f, 0.0f}, {54.0f, 54.0f});
        auto& image = picture.AddComponent<engine::Image>();
        image.raycastTarget = false;  // swipes over the icons still steer the runner
        icon.icon = &image;

        engine::GameObject& bar = root.CreateChild("TimeLeft");
        bar.AddComponent<engine::UIRect>().Place({0.5f, 0.0f}, {0.0f, 2.0f}, {60.0f, 14.0f});
        auto& slider = bar.AddComponent<engine::Slider>();
        // The slider serves as a gauge, so the player must not be able to drag it.
        slider.SetInteractable(false);
        slider.SetValueWithoutNotify(1.0f);
        icon.slider = &slider;
    });
}

// The state sits on the caller's object and not on the canvas made here, so hiding the canvas does
// not deactivate it. Each call adds another GameState and another canvas, so call it once per
// state object.
GameState& RunScreen::Build(engine::World& world, engine::GameObject& stateObject, const RunWorld& run) {
    auto& state = stateObject.AddComponent<GameState>();
    state.trackManager = run.trackManager;
    state.ghost = run.ghost;
    state.PowerupIconPrefab = &PowerupIconTemplate(world);

    engine::GameObject& canvas = world.CreateObject("RunCanvas");
    canvas.AddComponent<engine::Canvas>();
    state.canvas = &canvas;

    engine::GameObject& wholeUI = canvas.CreateChild("WholeUI");
    // Fills the canvas, so the corner anchors used in BuildDisplay are the canvas's own corners.
    wholeUI.AddComponent<engine::UIRect>().Stretch();
    state.wholeUI = &wholeUI;
    BuildDisplay(wholeUI, state, run);

    // A child of the canvas and not of WholeUI, as is the pause button, so hiding WholeUI leaves
    // both as they are.
    engine::Text& countdown =
        SB::Label(canvas, "Countdown", "", {0.5f, 0.5f}, {0.0f, 120.0f}, {240.0f, 200.0f}, 140, Align::MiddleCenter, k_Gold);
    countdown.raycastTarget = false;
    countdown.gameObject().SetActive(false);
    state.countdownText = &countdown;

    // The button's own colour is fully transparent: the player sees the 40 wide icon but can press
    // anywhere in the 64 wide square. The icon takes no touches, so a press on it reaches the
    // button.
    engine::Button& pause = SB::AddButton(canvas, "PauseButton", "", {1.0f, 1.0f}, {-8.0f, -6.0f}, {64.0f, 64.0f},
                                          {0.0f, 0.0f, 0.0f, 0.0f});
    Picture(pause.gameObject(), "Icon", "pause", {0.5f, 0.5f}, {0.0f, 0.0f}, {40.0f, 40.0f});
    engine::Handle<GameState> self(&state);
    pause.onClick.AddListener([self] {
        // `run` here is the GameState and hides the RunWorld parameter of the same name.
        if (GameState* run = self.Get()) run->Pause(true);
    });
    state.pauseButton = &pause;

    BuildPauseMenu(canvas, state);
    BuildSecondChance(canvas, state);

    // Switched off last, once every part is built and stored in the state.
    canvas.SetActive(false);
    return state;
}

}  // namespace game::scenes
