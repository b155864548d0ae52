#include "game/scenes/MainScene.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/Ads/WatchAdButton.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/GameOverState.h"
#include "game/GameManager/GameState.h"
#include "game/GameManager/LoadoutState.h"
#include "game/PlayerData/CloudSyncMark.h"
#include "game/Push/PushMessageController.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/content/AudioLibrary.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/GameOverScreen.h"
#include "game/scenes/LeaderboardScreens.h"
#include "game/scenes/LoadoutScreen.h"
#include "game/scenes/MainMenuPanel.h"
#include "game/scenes/MissionScreens.h"
#include "game/scenes/MusicSetup.h"
#include "game/scenes/BoardScreensHolder.h"
#include "game/scenes/RunScreen.h"
#include "game/scenes/RunWorld.h"
#include "game/scenes/ScreenBuilder.h"
#include "game/scenes/SettingsScreens.h"
#include "game/scenes/ShownWithState.h"

namespace game::scenes {

namespace {

using SB = ScreenBuilder;

// Configuration: the game's page in the application store, opened by the menu's Update.
constexpr const char* k_StorePageUrl = "https://tarnwick.example/store";
// The loadout's corner buttons, one above the other at the right edge.
constexpr glm::vec2 k_MenuButtonSize{150.0f, 52.0f};

// The loadout's corner of the menu: the rewarded-ad button and, online, the boards, the account
// and signing out, on a canvas of their own shown only while the loadout is up.
engine::GameObject& BuildMenuCanvas(engine::World& world) {
    engine::GameObject& canvas = world.CreateObject("MenuCanvas");
    canvas.AddComponent<engine::Canvas>().sortOrder = 2;
    engine::GameObject& menu = canvas.CreateChild("Menu");
    menu.AddComponent<engine::UIRect>().Stretch();
    auto& shown = world.CreateObject("MenuWithLoadout").AddComponent<ShownWithState>();
    shown.stateName = "Loadout";
    shown.target = &menu;

    engine::Button& watchButton = SB::AddButton(menu, "WatchAd", "Watch AD!", {1.0f, 1.0f}, {-14.0f, -132.0f},
                                                k_MenuButtonSize, {0.98f, 0.62f, 0.15f, 0.95f}, SB::k_DarkText);
    if (auto* image = watchButton.gameObject().GetComponent<engine::Image>()) image->sprite = "pill";
    auto& watch = watchButton.gameObject().AddComponent<WatchAdButton>();
    watch.watchAdButton = &watchButton;
    watch.cooldownText = watchButton.gameObject().children().front()->GetComponent<engine::Text>();

    // Bottom right, small and grey: the profile is not the stored one yet.
    engine::Text& sync = SB::Label(canvas, "NotSynced", "", {1.0f, 0.0f}, {-10.0f, 8.0f}, {160.0f, 28.0f}, 14,
                                   engine::TextAlignment::LowerRight, {0.8f, 0.8f, 0.8f, 0.7f});
    sync.wrap = false;
    sync.raycastTarget = false;
    canvas.AddComponent<CloudSyncMark>().text = &sync;
    return menu;
}

// Online, under the rewarded-ad button: the account screens and the main menu panel (which
// holds signing out); the loadout has its own way to the boards.
void BuildOnlineParts(engine::World& world, engine::GameObject& menu, const LeaderboardScreens& screens) {
    world.CreateObject("BoardScreensHolder").AddComponent<BoardScreensHolder>().screens = screens;
    SB::AddButton(menu, "AccountButton", "Account", {1.0f, 1.0f}, {-14.0f, -196.0f}, k_MenuButtonSize,
                  SB::k_QuietButton)
        .onClick.AddListener([screens] { screens.OpenAccount(); });
    MainMenuPanel::Build(world, menu,
                         {k_StorePageUrl, [screens] { screens.OpenBoards(); }, {-14.0f, -260.0f}, k_MenuButtonSize});
    // Push messages are logged for the rest of the session; a later "Main" keeps the first.
    world.CreateObject("PushMessages").AddComponent<PushMessageController>();
}

// The settings popup over the loadout and, for a signed-in player (whose profile keeps the
// answer), the terms of use over everything until accepted.
void BuildSettings(engine::World& world, LoadoutState& loadout, bool online) {
    engine::GameObject& settingsCanvas = world.CreateObject("SettingsCanvas");
    settingsCanvas.AddComponent<engine::Canvas>().sortOrder = 15;
    engine::Handle<LoadoutState> owner(&loadout);
    // A deletion takes the chosen power-up with it and shows the fresh profile on the loadout.
    SettingsScreens settings = SettingsScreens::Build(settingsCanvas, [owner] {
        if (LoadoutState* state = owner.Get()) {
            state->UnequipPowerup();
            state->Refresh();
        }
    });
    loadout.openSettings = [settings] { settings.OpenSettings(); };

    if (!online) return;
    engine::GameObject& termsCanvas = world.CreateObject("TermsCanvas");
    termsCanvas.AddComponent<engine::Canvas>().sortOrder = 20;
    SettingsScreens::BuildTerms(termsCanvas);
}

// The screens' tunes; a music player made by the start screen stays and plays them, the one
// made here goes (it is only heard when the game scene is the first).
void BuildMusic(engine::World& world, LoadoutState& loadout, GameState& run, GameOverState& results) {
    using content::AudioLibrary;
    loadout.menuTheme = MusicSetup::Tune(AudioLibrary::k_MenuTheme);
    run.gameTheme = MusicSetup::Tune(AudioLibrary::k_GameTheme);
    run.gameTheme2 = MusicSetup::Tune(AudioLibrary::k_GameTheme2);
    results.gameOverTheme = MusicSetup::Tune(AudioLibrary::k_GameOverTheme);
    MusicSetup::Build(world, loadout.menuTheme);
}

// The loadout hands its modifier to the run it starts and keeps a plain one for the next.
std::shared_ptr<Modifier> HandOverModifier(AState& run, std::shared_ptr<Modifier> modifier) {
    if (auto* state = dynamic_cast<GameState*>(&run)) state->currentModifier = modifier ? std::move(modifier) : std::make_shared<Modifier>();
    return std::make_shared<Modifier>();
}

}  // namespace

engine::SceneRecipe MainScene::Recipe(MainSceneOptions options) {
    if (!options.services) options.services = std::make_shared<LocalRunServices>();
    return {k_Name, [options](engine::Scene& scene) {
                engine::World& world = scene.world();
                engine::Result<const content::RegisteredContent*> content = content::ContentLibrary::Instance().Ensure(world);
                if (!content) {
                    // Broken content: say why instead of starting a run.
                    engine::GameObject& canvas = world.CreateObject("Canvas");
                    canvas.AddComponent<engine::Canvas>();
                    engine::Text& error = SB::Label(canvas, "ContentError", content.error(), {0.5f, 0.5f}, {0.0f, 0.0f},
                                                    {520.0f, 200.0f}, 16, engine::TextAlignment::MiddleCenter,
                                                    {1, 0, 0, 1});
                    error.wrap = true;
                    return;
                }
                RunWorld run = RunWorldBuilder::Build(world, *content.value(), options.services.get());
                if (options.seed != -1) run.trackManager->SetTrackSeed(options.seed);

                LeaderboardScreens boards = LeaderboardScreens::Build(world);
                MissionScreens missions = MissionScreens::Build(world);
                LoadoutScreen loadout = LoadoutScreen::Build(world, run, *content.value(), boards, missions);
                loadout.state->handOverModifier = HandOverModifier;
                loadout.state->handOverRace = [](AState& runState, bool raceBest) {
                    if (auto* state = dynamic_cast<GameState*>(&runState)) state->raceBest = raceBest;
                };
                GameOverScreen results = GameOverScreen::Build(world, run, boards, missions);
                // The small board sits on the boards' canvas but belongs to the results: it goes
                // when they do, or it would cover the loadout's run button.
                auto& miniBoardRule = world.CreateObject("MiniBoardWithResults").AddComponent<ShownWithState>();
                miniBoardRule.stateName = GameOverState::k_StateName;
                miniBoardRule.target = boards.miniBoardScreen;
                miniBoardRule.onlyHide = true;

                // The run state and the manager stay active for the whole scene: the run's end
                // (a routine) and the application's notifications reach the state there.
                engine::GameObject& states = world.CreateObject("GameManager");
                GameState& runState = RunScreen::Build(world, states, run);
                auto& manager = states.AddComponent<GameManager>();
                manager.m_ConsumableDatabase = content.value()->consumables.get();
                manager.analytics = options.analytics;
                manager.states = {loadout.state, &runState, results.state};
                BuildMusic(world, *loadout.state, runState, *results.state);
                BuildSettings(world, *loadout.state, options.online);

                engine::GameObject& menu = BuildMenuCanvas(world);
                if (options.online) BuildOnlineParts(world, menu, boards);
            }};
}

bool MainScene::StartRun(engine::World& world) {
    GameManager* manager = world.FindObjectOfType<GameManager>();
    if (!manager) return false;
    if (auto* loadout = dynamic_cast<LoadoutState*>(manager->topState())) loadout->StartGame();
    const AState* top = manager->topState();
    return top && top->GetName() == GameState::k_Name;
}

}  // namespace game::scenes
