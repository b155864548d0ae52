/*
 * Builds a hidden card of buttons and messages under the given canvas, and a separate button that
 * shows and hides it. The message boxes, the buttons the document switches and the store address
 * are handed to one UIHandler. That handler sits on a world object of its own, so hiding the card
 * does not deactivate it. The listeners added here only show or hide the card or call the caller's
 * openBoards; Store, Settings, Sign out and Update get none here, just a place in the handler's
 * fields.
 */
#include "game/scenes/MainMenuPanel.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/Remote/UIHandler.h"
#include "game/Remote/VersionCheck.h"

namespace game::scenes {

namespace {

constexpr glm::vec4 k_Card{0.08f, 0.1f, 0.16f, 0.96f};
constexpr glm::vec4 k_ButtonColor{0.16f, 0.24f, 0.4f, 1.0f};
constexpr glm::vec4 k_NoteColor{0.95f, 0.82f, 0.35f, 1.0f};

// Returns the text so that a caller can still change what is not a parameter, such as wrapping or
// colour.
engine::Text& AddLabel(engine::GameObject& parent, const char* name, const std::string& caption, glm::vec2 anchor,
                       glm::vec2 position, glm::vec2 size, int fontSize) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    auto& text = object.AddComponent<engine::Text>();
    text.text = caption;
    text.fontSize = fontSize;
    text.alignment = engine::TextAlignment::MiddleCenter;
    return text;
}

// Anchored to the parent's top centre, so y is negative and grows downwards. The two columns at x
// -82 and 82 are 164 apart, which leaves 14 between buttons 150 wide; rows 60 apart leave 12
// between heights of 48.
engine::Button& AddButton(engine::GameObject& parent, const char* name, const char* caption, glm::vec2 position,
                          glm::vec2 size = {150.0f, 48.0f}) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place({0.5f, 1.0f}, position, size);
    object.AddComponent<engine::Image>().color = k_ButtonColor;
    auto& button = object.AddComponent<engine::Button>();
    AddLabel(object, "Text", caption, {0.5f, 0.5f}, {0.0f, 0.0f}, size, 18).wrap = false;
    return button;
}

// A message strip: a tinted box whose one text shows the message.
engine::GameObject& AddMessage(engine::GameObject& parent, const char* name, float y, float height) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place({0.5f, 1.0f}, {0.0f, y}, {440.0f, height});
    object.AddComponent<engine::Image>().color = {0.2f, 0.18f, 0.08f, 0.9f};
    // The text box is 20 narrower and 8 lower than the strip, so a strip 64 high holds text in 56.
    // It starts empty.
    engine::Text& text = AddLabel(object, "Text", "", {0.5f, 0.5f}, {0.0f, 0.0f}, {420.0f, height - 8.0f}, 16);
    text.color = k_NoteColor;
    return object;
}

}  // namespace

void MainMenuPanel::Build(engine::World& world, engine::GameObject& canvas, Options options) {
    engine::GameObject& panel = canvas.CreateChild("MainMenu");
    panel.AddComponent<engine::UIRect>().Place({0.5f, 0.5f}, {0.0f, 0.0f}, {480.0f, 560.0f});
    panel.AddComponent<engine::Image>().color = k_Card;
    AddLabel(panel, "Title", "Menu", {0.5f, 1.0f}, {0.0f, -30.0f}, {400.0f, 44.0f}, 28);

    auto& handler = world.CreateObject("UIHandler").AddComponent<UIHandler>();
    handler.gameObject().AddComponent<VersionCheck>();
    handler.storePageUrl = options.storePageUrl;
    handler.msgMainMenu = &AddMessage(panel, "MainMessage", -90.0f, 64.0f);
    handler.btnStart = &AddButton(panel, "Start", "Play", {-82.0f, -160.0f});
    handler.btnLeaderboard = &AddButton(panel, "Leaderboard", "Leaderboard", {82.0f, -160.0f});
    handler.btnStore = &AddButton(panel, "Store", "Store", {-82.0f, -220.0f});
    handler.btnSetting = &AddButton(panel, "Settings", "Settings", {82.0f, -220.0f});
    handler.msgLeaderboard = &AddMessage(panel, "BoardMessage", -290.0f, 56.0f);
    handler.btnSignout = &AddButton(panel, "Signout", "Sign out", {0.0f, -350.0f});

    // The update panel: shown when this build is not the version the operators name.
    engine::GameObject& update = panel.CreateChild("UpdatePanel");
    update.AddComponent<engine::UIRect>().Place({0.5f, 0.0f}, {0.0f, 80.0f}, {440.0f, 110.0f});
    update.AddComponent<engine::Image>().color = {0.3f, 0.1f, 0.1f, 0.95f};
    AddLabel(update, "Text", "A new version of Tarnwick is available.", {0.5f, 1.0f}, {0.0f, -26.0f},
             {420.0f, 36.0f}, 17);
    // The whole box is the message: its text and the Update button are children, so they show and
    // hide with it.
    handler.msgUpdate = &update;
    handler.btnUpdate = &AddButton(update, "Update", "Update", {0.0f, -76.0f});

    engine::Button& close = AddButton(panel, "Close", "Close", {0.0f, -520.0f}, {120.0f, 40.0f});
    // The listeners keep a handle instead of a reference and test it on each click, so a click
    // after the panel is gone does nothing.
    engine::Handle<engine::GameObject> panelHandle(&panel);
    close.onClick.AddListener([panelHandle] {
        if (engine::GameObject* shown = panelHandle.Get()) shown->SetActive(false);
    });
    // Here Play only puts the card away; no run is started by this listener.
    handler.btnStart->onClick.AddListener([panelHandle] {
        if (engine::GameObject* shown = panelHandle.Get()) shown->SetActive(false);
    });
    // Calling an empty std::function throws, so the listener is added only when there is one. The
    // card stays open behind the boards.
    if (options.openBoards) handler.btnLeaderboard->onClick.AddListener(options.openBoards);

    // Top right, beside the scene's other buttons.
    engine::GameObject& menuObject = canvas.CreateChild("MenuButton");
    // A child of the canvas, not of the panel, so it stays usable while the card is hidden.
    menuObject.AddComponent<engine::UIRect>().Place({1.0f, 1.0f}, options.buttonPosition, options.buttonSize);
    menuObject.AddComponent<engine::Image>().color = {0.1f, 0.13f, 0.2f, 0.85f};
    auto& menuButton = menuObject.AddComponent<engine::Button>();
    AddLabel(menuObject, "Text", "Menu", {0.5f, 0.5f}, {0.0f, 0.0f}, options.buttonSize, 20).wrap = false;
    menuButton.onClick.AddListener([panelHandle] {
        if (engine::GameObject* shown = panelHandle.Get()) shown->SetActive(!shown->activeSelf());
    });
    // Hidden only once everything is built and wired; of the listeners here, only the Menu
    // button's shows it again.
    panel.SetActive(false);
}

}  // namespace game::scenes
