/*
 * Builds the menu shown before a run: a stand far from the track with its own camera, and a canvas
 * with the choosers, the run and race buttons and the bottom bar. Build hands the widgets to a
 * LoadoutState, which works them from then on, and returns handles to the buttons and the screen's
 * main objects. Clicks go back to that state through listeners that look it up by handle. Run
 * world, leaderboards and missions must be built first, since their handles are copied here.
 * Canvas and background start hidden.
 */
#include "game/scenes/LoadoutScreen.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/scenes/ScreenBuilder.h"

namespace game::scenes {

namespace {

// The stand is far below the track, where the run's camera never looks; the stand's camera
// sees only the hero's layer.
constexpr glm::vec3 k_StandPosition{0.0f, -200.0f, 0.0f};
// The two cameras are kept apart by this layer: the stand's camera draws nothing else, and the
// run's camera has it removed. An object put on the stand must be on this layer to be seen.
constexpr int k_StandLayer = 5;
constexpr glm::vec4 k_MenuBackdrop{0.09f, 0.13f, 0.24f, 1.0f};
constexpr glm::vec4 k_ChooserColor{0.07f, 0.09f, 0.14f, 0.88f};
constexpr glm::vec4 k_RaceColor{0.22f, 0.42f, 0.62f, 0.95f};

// Takes the first Text found under the button, and does nothing for a button without one.
void SetCaptionSize(engine::Button& button, int fontSize) {
    if (auto* caption = button.gameObject().GetComponentInChildren<engine::Text>(true)) caption->fontSize = fontSize;
}

// A square button showing a sprite instead of a caption.
engine::Button& IconButton(engine::GameObject& parent, const char* name, const char* sprite, glm::vec2 anchor,
                           glm::vec2 position, float size, glm::vec4 color = ScreenBuilder::k_QuietButton) {
    engine::Button& button = ScreenBuilder::AddButton(parent, name, "", anchor, position, {size, size}, color);
    engine::GameObject& icon = button.gameObject().CreateChild("Icon");
    // The icon fills 60% of the button, so a button of 64 gets a picture of 38.4.
    icon.AddComponent<engine::UIRect>().Place({0.5f, 0.5f}, {0.0f, 0.0f}, {size * 0.6f, size * 0.6f});
    auto& image = ScreenBuilder::AddImage(icon, ScreenBuilder::k_LightText);
    image.sprite = sprite;
    // Taps pass through the picture to the button behind it.
    image.raycastTarget = false;
    return button;
}

// A bottom-bar button: its picture over a short caption.
engine::Button& BarButton(engine::GameObject& parent, const char* name, const char* caption, const char* sprite,
                          float x) {
    engine::Button& button = ScreenBuilder::AddButton(parent, name, "", {0.5f, 0.0f}, {x, 14.0f}, {122.0f, 84.0f},
                                                      ScreenBuilder::k_QuietButton);
    engine::GameObject& icon = button.gameObject().CreateChild("Icon");
    // The picture takes 8 to 48 from the top and the caption the lowest 34 of the 84, which leaves
    // 2 between them.
    icon.AddComponent<engine::UIRect>().Place({0.5f, 1.0f}, {0.0f, -8.0f}, {40.0f, 40.0f});
    auto& image = ScreenBuilder::AddImage(icon, ScreenBuilder::k_LightText);
    image.sprite = sprite;
    image.raycastTarget = false;
    auto& text = ScreenBuilder::Label(button.gameObject(), "Caption", caption, {0.5f, 0.0f}, {0.0f, 6.0f},
                                      {118.0f, 28.0f}, 18);
    text.wrap = false;
    return button;
}

}  // namespace

// Puts the screen together once, hidden. Order counts in two places: the tutorial blocker comes
// after the bar it covers, and the listeners come after the buttons they are added to.
LoadoutScreen LoadoutScreen::Build(engine::World& world, const RunWorld& run, const content::RegisteredContent& content,
                                   const LeaderboardScreens& boards, const MissionScreens& missions) {
    LoadoutScreen screen;

    // The stand and the camera that shows it over the run's world; the camera's object is the
    // menu background, shown while the loadout is up.
    engine::GameObject& stand = world.CreateObject("CharacterStand");
    stand.transform().SetPosition(k_StandPosition);
    engine::GameObject& backdrop = world.CreateObject("LoadoutBackground");
    // Below the hero's waist and far enough back that the hero stands in the upper middle
    // of the screen, between the name and the choosers.
    backdrop.transform().SetPosition(k_StandPosition + glm::vec3(0.0f, -0.2f, -12.0f));
    // It clears to a solid colour, so none of the run's picture shows behind the hero. The camera
    // sits on the background object, so switching that object off also stops the stand from being
    // drawn.
    auto& standCamera = backdrop.AddComponent<engine::Camera>();
    standCamera.cullingMask = engine::Camera::LayerBit(k_StandLayer);
    standCamera.clearFlags = engine::Camera::ClearFlags::SolidColor;
    standCamera.backgroundColor = k_MenuBackdrop;
    standCamera.fieldOfView = 30.0f;
    standCamera.depth = 5.0f;
    // Takes one layer out of the run camera's mask and keeps the rest. Without a main camera the
    // step is skipped.
    if (engine::GameObject* main = run.mainCamera.Get())
        if (auto* camera = main->GetComponent<engine::Camera>()) camera->cullingMask &= ~engine::Camera::LayerBit(k_StandLayer);
    backdrop.SetActive(false);
    screen.background = &backdrop;

    engine::GameObject& root = world.CreateObject("LoadoutCanvas");
    // Below the leaderboard canvas, which has order 10, so the boards open on top of the menu.
    root.AddComponent<engine::Canvas>().sortOrder = 1;
    screen.canvas = &root;
    // The state stays active while its screen comes and goes, so that its routines run.
    auto& state = world.CreateObject("LoadoutState").AddComponent<LoadoutState>();
    screen.state = &state;
    state.inventoryCanvas = &root;
    state.BG = &backdrop;
    state.charPosition = &stand;
    state.quillanCharacter = content.FindCharacter(RunWorldBuilder::k_HeroName);
    state.characterController = run.characterController;
    state.noItemIcon = "none";
    state.missionPopup = missions.popup;
    // The state gets the all-time board itself and, separately, a function that opens the whole
    // board screen. The function holds a copy of the handles, because the reference passed to
    // Build need not last as long as the state.
    state.leaderboard = boards.mainBoard;
    state.openLeaderboard = [boards] { boards.OpenBoards(); };

    // The character's name across the top.
    engine::GameObject& nameStrip = root.CreateChild("CharacterName");
    ScreenBuilder::TopStrip(nameStrip, 36.0f, 64.0f, 24.0f);
    auto& name = ScreenBuilder::AddLabel(nameStrip, "", 38, engine::TextAlignment::MiddleCenter);
    name.wrap = false;
    name.truncate = true;
    // The text is blank here; the state writes it through this pointer, as it does for the theme
    // name and the power-up count.
    state.charNameDisplay = &name;

    // The theme chooser: shown only with a choice to make.
    engine::GameObject& themes = root.CreateChild("ThemeSelect");
    // Counted from the bottom of the screen, the chooser starts at 388, 8 above the power-up
    // chooser, which ends at 300 + 80 = 380.
    themes.AddComponent<engine::UIRect>().Place({0.5f, 0.0f}, {0.0f, 388.0f}, {500.0f, 72.0f});
    ScreenBuilder::AddImage(themes, k_ChooserColor).raycastTarget = false;
    screen.previousThemeButton = &IconButton(themes, "Previous", "arrow_left", {0.0f, 0.5f}, {4.0f, 0.0f}, 64.0f);
    screen.nextThemeButton = &IconButton(themes, "Next", "arrow_right", {1.0f, 0.5f}, {-4.0f, 0.0f}, 64.0f);
    engine::GameObject& themeIconObject = themes.CreateChild("ThemeIcon");
    themeIconObject.AddComponent<engine::UIRect>().Place({0.0f, 0.5f}, {84.0f, 0.0f}, {52.0f, 52.0f});
    auto& themeIcon = ScreenBuilder::AddImage(themeIconObject, ScreenBuilder::k_LightText);
    themeIcon.sprite = "theme";
    themeIcon.raycastTarget = false;
    state.themeIcon = &themeIcon;
    auto& themeName = ScreenBuilder::Label(themes, "ThemeName", "", {0.5f, 0.5f}, {30.0f, 0.0f}, {270.0f, 60.0f}, 24,
                                           engine::TextAlignment::MiddleLeft);
    themeName.wrap = false;
    themeName.truncate = true;
    state.themeNameDisplay = &themeName;
    state.themeSelect = &themes;
    // Starts hidden, unlike the power-up chooser, which shows together with the canvas unless the
    // state hides it.
    themes.SetActive(false);

    // The power-up chooser: the kind's picture and how many the player has, a way to take none.
    engine::GameObject& powerups = root.CreateChild("PowerupSelect");
    powerups.AddComponent<engine::UIRect>().Place({0.5f, 0.0f}, {0.0f, 300.0f}, {500.0f, 80.0f});
    ScreenBuilder::AddImage(powerups, k_ChooserColor).raycastTarget = false;
    screen.previousPowerupButton = &IconButton(powerups, "Previous", "arrow_left", {0.0f, 0.5f}, {4.0f, 0.0f}, 64.0f);
    // Moved in by 76 to make room for the unequip button at the edge: 4 + 64 for that button and 8
    // between the two.
    screen.nextPowerupButton = &IconButton(powerups, "Next", "arrow_right", {1.0f, 0.5f}, {-76.0f, 0.0f}, 64.0f);
    screen.unequipButton = &IconButton(powerups, "Unequip", "close", {1.0f, 0.5f}, {-4.0f, 0.0f}, 64.0f);
    ScreenBuilder::Label(powerups, "Caption", "Power-up", {0.0f, 0.5f}, {84.0f, 0.0f}, {130.0f, 60.0f}, 22,
                         engine::TextAlignment::MiddleLeft, ScreenBuilder::k_QuietText)
        .wrap = false;
    engine::GameObject& iconObject = powerups.CreateChild("PowerupIcon");
    iconObject.AddComponent<engine::UIRect>().Place({0.5f, 0.5f}, {10.0f, 0.0f}, {58.0f, 58.0f});
    auto& powerupIcon = ScreenBuilder::AddImage(iconObject, ScreenBuilder::k_LightText);
    // No sprite is set here; the state chooses the picture through powerupIcon.
    powerupIcon.raycastTarget = false;
    state.powerupIcon = &powerupIcon;
    auto& count = ScreenBuilder::Label(powerups, "Count", "", {0.5f, 0.5f}, {84.0f, 0.0f}, {70.0f, 60.0f}, 26,
                                       engine::TextAlignment::MiddleLeft);
    count.wrap = false;
    state.powerupCount = &count;
    state.powerupSelect = &powerups;

    // The run button, large, where a thumb rests.
    engine::Button& runButton =
        ScreenBuilder::AddButton(root, "RunButton", LoadoutState::k_RunLabel, {0.5f, 0.0f}, {0.0f, 122.0f}, {340.0f, 100.0f});
    SetCaptionSize(runButton, 40);
    // Disabled from the start and not enabled anywhere in Build, so a tap cannot start a run
    // before the loadout is ready for one.
    runButton.SetInteractable(false);
    state.runButton = &runButton;
    screen.runButton = &runButton;

    // Under the run button's reach, once a best run is kept: the same track against its ghost.
    engine::Button& raceButton = ScreenBuilder::AddButton(root, "RaceButton", LoadoutState::k_RaceLabel, {0.5f, 0.0f},
                                                          {0.0f, 232.0f}, {300.0f, 52.0f}, k_RaceColor);
    // The run button ends at 122 + 100 = 222 and the power-up chooser begins at 300; the race
    // button fits between them, from 232 to 284.
    SetCaptionSize(raceButton, 24);
    raceButton.gameObject().SetActive(false);
    state.raceButton = &raceButton;
    // The race uses the same services as the track. Without a track manager the state keeps its
    // default.
    if (TrackManager* track = run.trackManager.Get()) state.runServices = track->services;
    screen.raceButton = &raceButton;

    auto& prompt = ScreenBuilder::Label(root, "TutorialPrompt", "Tap Run! to start", {0.5f, 0.0f}, {0.0f, 228.0f},
                                        {400.0f, 40.0f}, 20, engine::TextAlignment::MiddleCenter,
                                        ScreenBuilder::k_QuietText);
    // The prompt covers 228 to 268, which overlaps the race button's strip, so the two should not
    // be shown together. Both start hidden.
    state.tutorialPrompt = &prompt.gameObject();
    prompt.gameObject().SetActive(false);

    // Shop, boards, missions and settings along the bottom.
    screen.shopButton = &BarButton(root, "ShopButton", "Shop", "shop", -198.0f);
    screen.boardsButton = &BarButton(root, "BoardsButton", "Boards", "trophy", -66.0f);
    screen.missionsButton = &BarButton(root, "MissionsButton", "Missions", "missions", 66.0f);
    screen.settingsButton = &BarButton(root, "SettingsButton", "Settings", "settings", 198.0f);

    // Over everything while the tutorial is not done: only the run leads on.
    engine::GameObject& blocker = root.CreateChild("TutorialBlocker");
    // The bar reaches 14 + 84 = 98 and the run button starts at 122, so a height of 112 covers the
    // one and leaves the other free. The image's raycastTarget is not turned off, so it catches
    // taps meant for the bar.
    blocker.AddComponent<engine::UIRect>().Place({0.5f, 0.0f}, {0.0f, 0.0f}, {540.0f, 112.0f});
    ScreenBuilder::AddImage(blocker, ScreenBuilder::k_Shade);
    state.tutorialBlocker = &blocker;
    blocker.SetActive(false);

    // The listeners hold a handle and not a reference, so a click after the state has gone does
    // nothing.
    engine::Handle<LoadoutState> handle(&state);
    // Turns a LoadoutState method without arguments into a click listener. Handle and method
    // pointer are copied into the result, which can therefore outlive this function.
    auto on = [handle](void (LoadoutState::*call)()) {
        return [handle, call] {
            if (LoadoutState* loadout = handle.Get()) (loadout->*call)();
        };
    };
    // The same for methods that take a direction. The direction is fixed when the listener is
    // made: -1 for the previous buttons, 1 for the next ones.
    auto step = [handle](void (LoadoutState::*call)(int), int dir) {
        return [handle, call, dir] {
            if (LoadoutState* loadout = handle.Get()) (loadout->*call)(dir);
        };
    };
    runButton.onClick.AddListener(on(&LoadoutState::StartGame));
    raceButton.onClick.AddListener(on(&LoadoutState::RaceBest));
    screen.shopButton->onClick.AddListener(on(&LoadoutState::GoToStore));
    screen.boardsButton->onClick.AddListener(on(&LoadoutState::Openleaderboard));
    screen.missionsButton->onClick.AddListener(on(&LoadoutState::OpenMissions));
    screen.settingsButton->onClick.AddListener(on(&LoadoutState::OpenSettings));
    // Two calls on one click, which the helpers above cannot express. PopulatePowerup comes second
    // so that it works from the state left by the unequip.
    screen.unequipButton->onClick.AddListener([handle] {
        if (LoadoutState* loadout = handle.Get()) {
            loadout->UnequipPowerup();
            loadout->PopulatePowerup();
        }
    });
    screen.previousPowerupButton->onClick.AddListener(step(&LoadoutState::ChangeConsumable, -1));
    screen.nextPowerupButton->onClick.AddListener(step(&LoadoutState::ChangeConsumable, 1));
    screen.previousThemeButton->onClick.AddListener(step(&LoadoutState::ChangeTheme, -1));
    screen.nextThemeButton->onClick.AddListener(step(&LoadoutState::ChangeTheme, 1));

    // Hides the canvas with everything on it; the LoadoutState has an object of its own and is not
    // affected.
    root.SetActive(false);
    return screen;
}

}  // namespace game::scenes
