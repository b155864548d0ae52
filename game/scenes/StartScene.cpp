/*
 * Builds the start screen in one pass and connects it to the objects that run it. The lambda first
 * makes the session objects and the music, then the canvas with its backdrop and texts, then the
 * menu handler, which is handed the buttons, fields and panels as they are made. Three popups
 * follow: sign-in, no-internet and welcome. The previous-season reader is created early but gets
 * its panel and text last, since they do not exist before. The welcome panel's OK button is the
 * only one given its click action here.
 */
#include "game/scenes/StartScene.h"

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/Accounts/PlayerAuthManager.h"
#include "game/PlayerData/PrevDataFetch.h"
#include "game/Remote/RemotePermissionManager.h"
#include "game/Start/MenuHandler.h"
#include "game/content/AudioLibrary.h"
#include "game/scenes/MusicSetup.h"
#include "game/scenes/ScreenBuilder.h"

namespace game::scenes {

namespace {

constexpr glm::vec4 k_Backdrop{0.07f, 0.09f, 0.15f, 1.0f};
constexpr glm::vec4 k_StartColor{0.98f, 0.62f, 0.15f, 1.0f};

// Adds a caption at height y and its input 44 lower, both measured from the card's top. With y =
// -100 the input sits at -144; the next field at -190 puts its own at -234, so fields are 90
// apart.
engine::InputField& AddField(engine::GameObject& card, const char* name, std::string caption, float y,
                             std::string placeholder) {
    ScreenBuilder::Label(card, (std::string(name) + "Label").c_str(), std::move(caption), {0.5f, 1.0f}, {0.0f, y},
                         {400.0f, 26.0f}, 17, engine::TextAlignment::MiddleLeft, ScreenBuilder::k_QuietText);
    engine::GameObject& object = card.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place({0.5f, 1.0f}, {0.0f, y - 44.0f}, {400.0f, 50.0f});
    auto& field = object.AddComponent<engine::InputField>();
    field.fontSize = 21;
    field.placeholder = std::move(placeholder);
    return field;
}

}  // namespace

engine::SceneRecipe StartScene::Recipe() {
    return {
        "Start", [](engine::Scene& scene) {
            engine::World& world = scene.world();
            // The ones that stay for the session; a copy made by a later load removes itself.
            world.CreateObject("PlayerAuthManager").AddComponent<PlayerAuthManager>();
            MusicSetup::Build(world, MusicSetup::Tune(content::AudioLibrary::k_MenuTheme));
            // Kept in a reference because its panel and text are filled in at the end of the
            // recipe.
            auto& reader = world.CreateObject("PrevDataFetch").AddComponent<PrevDataFetch>();

            engine::GameObject& root = world.CreateObject("StartCanvas");
            root.AddComponent<engine::Canvas>();
            // The first child of the canvas, so that everything added later is drawn over it.
            engine::GameObject& backdrop = root.CreateChild("Backdrop");
            backdrop.AddComponent<engine::UIRect>().Stretch();
            backdrop.AddComponent<engine::Image>().color = k_Backdrop;
            // The title and the tagline share the anchor 0.72 and differ only by an offset of 70,
            // so they stay together whatever the screen's height.
            ScreenBuilder::Label(root, "Title", "Tarnwick", {0.5f, 0.72f}, {0.0f, 0.0f}, {500.0f, 90.0f}, 64);
            ScreenBuilder::Label(root, "Tagline", "Three lanes. One run.", {0.5f, 0.72f}, {0.0f, -70.0f},
                                 {500.0f, 40.0f}, 22, engine::TextAlignment::MiddleCenter, ScreenBuilder::k_QuietText);

            // The first start screen's manager stays for the session; later ones remove themselves.
            world.CreateObject("RemotePermissionManager").AddComponent<RemotePermissionManager>();
            auto& menu = world.CreateObject("MenuHandler").AddComponent<MenuHandler>();
            menu.startButton = &ScreenBuilder::AddButton(root, "StartButton", "Start", {0.5f, 0.3f}, {0.0f, 0.0f},
                                                         {260.0f, 72.0f}, k_StartColor);
            engine::Text& version =
                ScreenBuilder::Label(root, "Version", "", {1.0f, 0.0f}, {-12.0f, 10.0f}, {200.0f, 28.0f}, 15,
                                     engine::TextAlignment::MiddleCenter, ScreenBuilder::k_QuietText);
            // Replaces the alignment passed above, so that the version keeps to the bottom right
            // corner of its box however long it is.
            version.alignment = engine::TextAlignment::LowerRight;
            menu.txtVersion = &version;

            // The sign-in panel, hidden until the start-up knows there are no saved credentials.
            engine::GameObject* card = &ScreenBuilder::Popup(root, "SignIn", {480.0f, 470.0f});
            // Popup returns the inner card, and the card's parent is the whole panel. The parent
            // is what gets hidden and what the menu receives, so switching it takes the card and
            // anything around it along.
            engine::GameObject& signIn = *card->parent();
            ScreenBuilder::Label(*card, "Title", "Sign in", {0.5f, 1.0f}, {0.0f, -24.0f}, {400.0f, 50.0f}, 32);
            // The placeholder merely tells the player the rule; nothing here checks the name.
            menu.txtUsername = &AddField(*card, "Username", "Username", -100.0f, "3 to 20 letters, digits or .,@_-");
            menu.txtPassword = &AddField(*card, "Password", "Password", -190.0f, "Password");
            // Centres at -105 and 105 with widths of 190 span -200 to -10 and 10 to 200: a gap of
            // 20, and together as wide as the 400-unit fields above.
            menu.btnLogin =
                &ScreenBuilder::AddButton(*card, "Login", "Sign In", {0.5f, 0.0f}, {-105.0f, 100.0f}, {190.0f, 60.0f});
            menu.btnSignup = &ScreenBuilder::AddButton(*card, "Signup", "Sign Up", {0.5f, 0.0f}, {105.0f, 100.0f},
                                                       {190.0f, 60.0f}, ScreenBuilder::k_QuietButton);
            engine::Text& message =
                ScreenBuilder::Label(*card, "Message", "", {0.5f, 0.0f}, {0.0f, 30.0f}, {440.0f, 60.0f}, 18);
            // Status messages can be longer than one line, so this text wraps within its box, at
            // 18 at most.
            message.wrap = true;
            message.maxFontSize = 18;
            menu.txtMsg = &message;
            menu.parentCanvas = &signIn;
            signIn.SetActive(false);

            // The no-internet panel, over the sign-in panel: Try again must be reachable.
            engine::GameObject* offlineCard = &ScreenBuilder::Popup(root, "NoInternet", {440.0f, 260.0f});
            engine::GameObject& offline = *offlineCard->parent();
            ScreenBuilder::Label(*offlineCard, "Message", "No internet connection", {0.5f, 1.0f}, {0.0f, -70.0f},
                                 {400.0f, 60.0f}, 26);
            ScreenBuilder::Label(*offlineCard, "Hint", "Check your connection and try again.", {0.5f, 1.0f},
                                 {0.0f, -120.0f}, {400.0f, 40.0f}, 18, engine::TextAlignment::MiddleCenter,
                                 ScreenBuilder::k_QuietText);
            menu.tryAgainButton = &ScreenBuilder::AddButton(*offlineCard, "TryAgain", "Try again", {0.5f, 0.0f},
                                                            {0.0f, 60.0f}, {220.0f, 60.0f});
            menu.noInternetPanel = &offline;

            // The previous season's welcome, over everything, until the player closes it.
            engine::GameObject* welcomeCard = &ScreenBuilder::Popup(root, "WelcomeBack", {500.0f, 520.0f});
            engine::GameObject& welcome = *welcomeCard->parent();
            engine::GameObject& text = welcomeCard->CreateChild("Message");
            text.AddComponent<engine::UIRect>().Place({0.5f, 1.0f}, {0.0f, -210.0f}, {440.0f, 380.0f});
            ScreenBuilder::AddLabel(text, "", 20, engine::TextAlignment::MiddleCenter).wrap = true;
            engine::Button& close =
                ScreenBuilder::AddButton(*welcomeCard, "Close", "OK", {0.5f, 0.0f}, {0.0f, 55.0f}, {180.0f, 60.0f});
            // The click can come long after this lambda has returned, so the listener keeps a
            // handle to the panel and checks it, not a reference.
            engine::Handle<engine::GameObject> welcomeHandle(&welcome);
            close.onClick.AddListener([welcomeHandle] {
                if (engine::GameObject* panel = welcomeHandle.Get()) panel->SetActive(false);
            });
            welcome.SetActive(false);
            // The reader made by this load is the one that reads; it shows this screen's panel.
            reader.pnlWelcomeBack = &welcome;
            // AddLabel put the text component on this same object, so it is found here without
            // searching the children.
            reader.txtMessage = text.GetComponent<engine::Text>();
        }};
}

}  // namespace game::scenes
