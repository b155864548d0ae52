// The loadout screen: its choosers, the run button and what goes into the run.

#include "ScreensFixture.h"

#include "game/Characters/CharacterInputController.h"
#include "game/Consumable/Consumable.h"
#include "game/Themes/ThemeDatabase.h"

namespace flow_screens_test {

using game::ConsumableType;

struct LoadoutTest : ScreensFixture {
    game::LoadoutState& Loadout() { return *loadout.state; }
    // An unset handle counts as not shown, and so does an object whose own flag is on but whose
    // parent is hidden.
    bool Shown(const engine::Handle<engine::GameObject>& object) { return object && object->activeInHierarchy(); }
};

// The choices form a ring that starts with NONE and holds only the kinds owned. With a magnet and
// an extra life the ring is NONE, COIN_MAG, EXTRALIFE, so a step of -1 from NONE lands on
// EXTRALIFE and three such steps come back to NONE.
TEST_F(LoadoutTest, ThePowerUpChooserSkipsWhatThePlayerDoesNotOwnAndWrapsBothWays) {
    struct Case {
        const char* name;
        std::map<ConsumableType, int> owned;
        std::vector<int> steps;
        std::vector<ConsumableType> expected;
    };
    const std::vector<Case> cases = {
        {"only invincibility", {{ConsumableType::INVINCIBILITY, 1}}, {1, 1, -1, -1},
         {ConsumableType::INVINCIBILITY, ConsumableType::NONE, ConsumableType::INVINCIBILITY, ConsumableType::NONE}},
        {"magnet and extra life", {{ConsumableType::COIN_MAG, 2}, {ConsumableType::EXTRALIFE, 1}}, {-1, -1, -1, 1},
         {ConsumableType::EXTRALIFE, ConsumableType::COIN_MAG, ConsumableType::NONE, ConsumableType::COIN_MAG}},
    };
    // Each case starts a game of its own after its stock is set, so the chooser begins at NONE and
    // the expected list can be read from there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile().consumables = c.owned;
        StartGame();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            Loadout().ChangeConsumable(c.steps[i]);
            EXPECT_EQ(Loadout().powerupToUse(), c.expected[i]) << "step " << i;
        }
        // What the chooser shows: the kind's icon and count, or the empty picture.
        Loadout().ChangeConsumable(1);
        // One more step forward leaves NONE or COIN_MAG, where the two cases end, for
        // INVINCIBILITY and EXTRALIFE. The check against NONE must come first, because NONE is no
        // key of the owned map and at() would throw on it.
        const ConsumableType chosen = Loadout().powerupToUse();
        ASSERT_NE(chosen, ConsumableType::NONE);
        EXPECT_EQ(loadout.state->powerupCount->text, std::to_string(c.owned.at(chosen)));
        EXPECT_FALSE(loadout.state->powerupIcon->sprite.empty());
        EXPECT_NE(loadout.state->powerupIcon->sprite, loadout.state->noItemIcon);
        // The picture is read only after PopulatePowerup has redrawn it from the cleared choice.
        // An empty choice shows no count at all, not a "0".
        Loadout().UnequipPowerup();
        Loadout().PopulatePowerup();
        EXPECT_EQ(loadout.state->powerupIcon->sprite, loadout.state->noItemIcon);
        EXPECT_EQ(loadout.state->powerupCount->text, "");
    }
}

// The two choosers have different thresholds. One owned power-up is enough, since NONE is the
// other choice, but a single theme leaves nothing to switch to, so the theme chooser needs two.
TEST_F(LoadoutTest, ChoosersAreShownOnlyWithSomethingToChoose) {
    Profile().consumables.clear();
    Profile().themes = {"Day"};
    StartGame();
    EXPECT_FALSE(Shown(loadout.state->powerupSelect)) << "no power-up owned";
    EXPECT_FALSE(Shown(loadout.state->themeSelect)) << "one theme owned";
    const game::ThemeData* day = game::ThemeDatabase::GetThemeData("Day");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(loadout.state->themeNameDisplay->text, day->themeName) << "named from the start";

    // The stock changes while the screen is already up, so Refresh is called to make it look at
    // the profile again.
    Profile().consumables[ConsumableType::COIN_MAG] = 1;
    Profile().themes.push_back("Night");
    Loadout().Refresh();
    game->Frames(1);
    EXPECT_TRUE(Shown(loadout.state->powerupSelect));
    EXPECT_TRUE(Shown(loadout.state->themeSelect));
}

// The choices are indexes into the owned lists. With three characters, -1 from 0 gives 2 and +1
// from 2 gives 0; with two themes, +1 from 1 gives 0 and -1 from 0 gives 1.
TEST_F(LoadoutTest, CharacterAndThemeChoicesWrapRoundWhatIsOwnedWithoutSaving) {
    Profile().characters = {"Quillan", "Bramble", "Tess"};
    Profile().themes = {"Day", "Night"};
    Profile().usedCharacter = 0;
    Profile().usedTheme = 1;
    StartGame();
    Loadout().ChangeCharacter(-1);
    EXPECT_EQ(Profile().usedCharacter, 2);
    Loadout().ChangeCharacter(1);
    EXPECT_EQ(Profile().usedCharacter, 0);
    Loadout().ChangeTheme(1);
    EXPECT_EQ(Profile().usedTheme, 0);
    Loadout().ChangeTheme(-1);
    EXPECT_EQ(Profile().usedTheme, 1);
    // The stand shows the one hero whatever is selected, and only one copy of it.
    game->Frames(3);
    // The character was changed twice above, so a model left behind by an earlier change would
    // show up here as a second child of the stand.
    ASSERT_NE(Loadout().shownCharacter(), nullptr);
    EXPECT_EQ(loadout.state->charPosition->children().size(), 1u);
    EXPECT_EQ(loadout.state->charNameDisplay->text, "Quillan");
}

TEST_F(LoadoutTest, TheRunButtonReadsRunOnceTheCataloguesAreLoaded) {
    StartGame();
    engine::Text* label = loadout.runButton->gameObject().GetComponentInChildren<engine::Text>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(loadout.runButton->interactable());
    // Catalogues loaded (the content and the profile fill them), the label turns when the
    // button is found not interactable, as after a run start that did not go through.
    loadout.runButton->SetInteractable(false);
    // The label is turned by the per-frame update and not by SetInteractable, so a frame has to
    // pass before it is read.
    game->Frames(1);
    EXPECT_TRUE(loadout.runButton->interactable());
    EXPECT_EQ(label->text, "Run!");
    EXPECT_TRUE(Shown(loadout.state->tutorialPrompt));
}

// The session's first run is told from later ones by the flag in ads, which starts false here and
// is true once the button has been pressed. The same button then behaves differently on the second
// visit.
TEST_F(LoadoutTest, TheFirstRunOfASessionStartsAtOnceAndLaterOnesGoThroughTheInterstitial) {
    StartGame(/*doneFirstTime=*/false);
    ASSERT_TRUE(game->ClickButton("LoadoutCanvas/RunButton").ok());
    game->Frames(1);
    EXPECT_EQ(Top(), "Game");
    EXPECT_EQ(runState->entered, 1);
    EXPECT_TRUE(ads->doneFirstTIme);

    manager->SwitchState("Loadout");
    game->Frames(1);
    ASSERT_TRUE(game->ClickButton("LoadoutCanvas/RunButton").ok());
    // The run state's entry count must stay at 1 as well as the top state staying put: a run
    // entered and left again within these frames would otherwise go unnoticed.
    game->Frames(2);
    EXPECT_EQ(Top(), "Loadout") << "the interstitial's close starts the run, not the button";
    EXPECT_EQ(runState->entered, 1);
}

// Choosing and paying are separate steps: the count stays at 2 through the choice and drops to 1
// when the run starts, so flicking through the chooser costs nothing.
TEST_F(LoadoutTest, AChosenPowerUpIsTakenFromStockWhenTheRunStartsNotWhenChosen) {
    Profile().consumables = {{ConsumableType::INVINCIBILITY, 2}};
    StartGame();
    Loadout().ChangeConsumable(1);
    ASSERT_EQ(Loadout().powerupToUse(), ConsumableType::INVINCIBILITY);
    EXPECT_EQ(Profile().consumables[ConsumableType::INVINCIBILITY], 2) << "choosing takes nothing";

    // This is the loadout state's own StartGame, not the fixture's method of the same name.
    // Calling it directly enters the run without going through the button and its interstitial.
    Loadout().StartGame();
    game->Frames(1);
    ASSERT_EQ(Top(), "Game");
    EXPECT_EQ(Profile().consumables[ConsumableType::INVINCIBILITY], 1);
    game::Consumable* carried = run.characterController->inventory.Get();
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->GetConsumableType(), ConsumableType::INVINCIBILITY);
    // The power-up travels as an inactive object in the runner's inventory: it is carried, but not
    // yet in effect.
    EXPECT_FALSE(carried->gameObject().activeSelf());

    // Back on the loadout the choice stays, with the one left.
    manager->SwitchState("Loadout");
    game->Frames(1);
    EXPECT_EQ(Loadout().powerupToUse(), ConsumableType::INVINCIBILITY);
    EXPECT_EQ(loadout.state->powerupCount->text, "1");
}

// The choice outlives the stock it was made from, so the stock has to be looked at twice: when the
// run starts, before anything is handed to the runner, and when the loadout is entered again,
// before the old choice is shown.
TEST_F(LoadoutTest, APowerUpNoLongerInStockIsNeitherCarriedNorKeptChosen) {
    Profile().consumables = {{ConsumableType::COIN_MAG, 1}};
    StartGame();
    Loadout().ChangeConsumable(1);
    ASSERT_EQ(Loadout().powerupToUse(), ConsumableType::COIN_MAG);
    // The stock empties behind the screen (a profile loaded from another phone).
    Profile().consumables.clear();
    Loadout().StartGame();
    game->Frames(1);
    ASSERT_EQ(Top(), "Game");
    EXPECT_EQ(run.characterController->inventory.Get(), nullptr) << "an empty stock gives nothing away";

    manager->SwitchState("Loadout");
    game->Frames(1);
    EXPECT_EQ(Loadout().powerupToUse(), ConsumableType::NONE) << "dropped on entry";
}

TEST_F(LoadoutTest, ANewPlayerIsAskedForANameOnTheLoadoutButNotOverARunStartedFirst) {
    Profile().inputNameDone = false;
    StartGame();
    // Two seconds is just past the 1.8 second delay, so the question has come up and has stopped
    // the clock.
    game->Seconds(2.0);
    EXPECT_TRUE(boards.nameEntryScreen->activeSelf()) << "asked 1.8 s after entry";
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    // The screen is hidden by hand instead of being answered, so the time scale it set to 0 is put
    // back by hand too. Otherwise the second half would begin with game time standing still.
    boards.nameEntryScreen->SetActive(false);
    engine::Time::SetTimeScale(1.0f);

    // Straight into a run: the question waits for the next visit instead of stopping the run.
    manager->SwitchState("GameOver");
    // Passing through GameOver makes this a fresh entry to the loadout, which starts the delay for
    // the question again.
    manager->SwitchState("Loadout");
    ASSERT_TRUE(game->ClickButton("LoadoutCanvas/RunButton").ok());
    // The wait again outlasts the 1.8 seconds, so a question still pending from the loadout would
    // have appeared over the run by now.
    game->Seconds(2.0);
    EXPECT_EQ(Top(), "Game");
    EXPECT_FALSE(boards.nameEntryScreen->activeSelf());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(LoadoutTest, TheShopOpensOverTheLoadoutWhichStaysOnTop) {
    StartGame();
    ASSERT_TRUE(game->ClickButton("LoadoutCanvas/ShopButton").ok());
    game->Frames(2);
    // Opening the shop raises the load count but does not switch state, so the loadout is still
    // the top state while the shop is open.
    EXPECT_EQ(shopLoads, 1);
    EXPECT_EQ(Top(), "Loadout");
}

}  // namespace flow_screens_test
