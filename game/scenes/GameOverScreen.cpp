/*
 * Lays the results out on one canvas and ties them to a GameOverState. The state sits on an object
 * of its own beside the canvas, so hiding the canvas leaves the state active. The state receives
 * the objects it works with, and the returned screen holds handles to the canvas and its main
 * widgets for the caller. Clicks travel the other way, from the buttons through a handle into the
 * state's methods.
 */
#include "game/scenes/GameOverScreen.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/scenes/ScreenBuilder.h"

namespace game::scenes {

namespace {

constexpr glm::vec4 k_PanelColor{0.07f, 0.09f, 0.14f, 0.92f};
constexpr glm::vec4 k_ScoreColor{0.98f, 0.78f, 0.25f, 1.0f};

}  // namespace

GameOverScreen GameOverScreen::Build(engine::World& world, const RunWorld& run, const LeaderboardScreens& boards,
                                     const MissionScreens& missions) {
    GameOverScreen screen;
    engine::GameObject& root = world.CreateObject("GameOverCanvas");
    root.AddComponent<engine::Canvas>().sortOrder = 1;
    screen.canvas = &root;

    auto& state = world.CreateObject("GameOverState").AddComponent<GameOverState>();
    screen.state = &state;
    state.trackManager = run.trackManager;
    state.canvas = &root;
    state.missionPopup = missions.popup;
    state.miniLeaderboard = boards.miniBoard;
    state.fullLeaderboard = boards.mainBoard;
    // Both closures copy the boards, since the parameter is only a reference and the state calls
    // them long after Build has returned.
    state.openMiniLeaderboard = [boards] { boards.OpenMiniBoard(); };
    state.openFullLeaderboard = [boards] { boards.OpenBoards(); };

    // The score in a panel at the top; the small board comes up over the lower half.
    engine::GameObject& top = root.CreateChild("ScorePanel");
    top.AddComponent<engine::UIRect>().Place({0.5f, 1.0f}, {0.0f, -30.0f}, {500.0f, 280.0f});
    ScreenBuilder::AddImage(top, k_PanelColor);
    // Each label's offset is the one above it plus that label's height and a gap: 18 + 60 leaves
    // 12 before the caption at 90, and 90 + 34 leaves 2 before the score at 126. A change of
    // height moves the labels below it.
    ScreenBuilder::Label(top, "Title", "Game over", {0.5f, 1.0f}, {0.0f, -18.0f}, {460.0f, 60.0f}, 40);
    ScreenBuilder::Label(top, "ScoreCaption", "Score", {0.5f, 1.0f}, {0.0f, -90.0f}, {460.0f, 34.0f}, 22,
                         engine::TextAlignment::MiddleCenter, ScreenBuilder::k_QuietText);
    auto& score = ScreenBuilder::Label(top, "Score", "0", {0.5f, 1.0f}, {0.0f, -126.0f}, {460.0f, 90.0f}, 68,
                                       engine::TextAlignment::MiddleCenter, k_ScoreColor);
    // With wrapping off and sizes from 28 to 68 allowed, a long score shrinks on its one line
    // instead of breaking into two.
    score.wrap = false;
    score.autoSize = true;
    score.minFontSize = 28;
    score.maxFontSize = 68;
    state.currentScoreText = &score;
    screen.scoreText = &score;

    auto& loading = ScreenBuilder::Label(top, "Loading", "Sending your score...", {0.5f, 0.0f}, {0.0f, 16.0f},
                                         {460.0f, 36.0f}, 20, engine::TextAlignment::MiddleCenter,
                                         ScreenBuilder::k_QuietText);
    loading.wrap = false;
    // The label's own object serves as the loading panel, so switching the panel on or off affects
    // just this line of text.
    state.loadingpanel = &loading.gameObject();
    screen.loadingPanel = &loading.gameObject();
    loading.gameObject().SetActive(false);

    engine::Button& again = ScreenBuilder::AddButton(root, "RunAgain", "Run again", {0.5f, 1.0f}, {0.0f, -352.0f},
                                                     {340.0f, 96.0f});
    if (auto* caption = again.gameObject().GetComponentInChildren<engine::Text>(true)) caption->fontSize = 36;
    screen.runAgainButton = &again;

    // The quieter ways out along the bottom, under the small board.
    screen.loadoutButton = &ScreenBuilder::AddButton(root, "Loadout", "Loadout", {0.5f, 0.0f}, {-172.0f, 16.0f},
                                                     {160.0f, 68.0f}, ScreenBuilder::k_QuietButton);
    screen.shopButton = &ScreenBuilder::AddButton(root, "Shop", "Shop", {0.5f, 0.0f}, {0.0f, 16.0f}, {160.0f, 68.0f},
                                                  ScreenBuilder::k_QuietButton);
    screen.boardsButton = &ScreenBuilder::AddButton(root, "Boards", "Boards", {0.5f, 0.0f}, {172.0f, 16.0f},
                                                    {160.0f, 68.0f}, ScreenBuilder::k_QuietButton);

    engine::Handle<GameOverState> handle(&state);
    // Turns a method of the state into a click listener. The state is looked up through the handle
    // at each click, so a click after the state is gone does nothing.
    auto on = [handle](void (GameOverState::*call)()) {
        return [handle, call] {
            if (GameOverState* results = handle.Get()) (results->*call)();
        };
    };
    again.onClick.AddListener(on(&GameOverState::RunAgain));
    screen.loadoutButton->onClick.AddListener(on(&GameOverState::GoToLoadout));
    screen.shopButton->onClick.AddListener(on(&GameOverState::GoToStore));
    screen.boardsButton->onClick.AddListener(on(&GameOverState::OpenLeaderboard));

    // Comes last, after the widgets are made and wired; the state holds this canvas and can bring
    // it up.
    root.SetActive(false);
    return screen;
}

}  // namespace game::scenes
