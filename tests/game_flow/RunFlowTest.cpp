/*
 * Plays whole runs in the loaded game scene and checks what the player sees on the run canvas
 * against the state of the track, the runner and the profile. A test usually sets up the profile
 * first, gets into a run from the loadout, and then pauses it, quits it or lets the runner die. A
 * first death leads to the second chance popup, from which the run goes on or ends in the results;
 * a continued run that dies again goes to the results directly. Time scale and listener pause are
 * shared by the whole process, so tests that build several games reset both between them.
 */
#include "FlowFixture.h"

#include <set>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Image.h"
#include "game/Consumable/ConsumableType.h"
#include "game/Accounts/AddUserName.h"
#include "game/GameManager/GameOverState.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/Sounds/MusicPlayer.h"

using namespace flow_test;

namespace {

struct RunFlow : FlowFixture {
    // The colours of the three hearts, white for a life kept and black for one lost.
    std::vector<glm::vec4> Hearts() {
        std::vector<glm::vec4> colours;
        for (const auto& heart : game->Find("RunCanvas/WholeUI/Lives")->children())
            colours.push_back(heart->GetComponent<engine::Image>()->color);
        return colours;
    }
    // The path is relative to the run canvas and must name an existing button, since the result is
    // dereferenced at once.
    engine::Button& Button(const std::string& path) {
        return *game->Get<engine::Button>("RunCanvas/" + path);
    }
};

const glm::vec4 k_White{1, 1, 1, 1};
const glm::vec4 k_Black{0, 0, 0, 1};

}  // namespace

TEST_F(RunFlow, AFreshRunCountsDownFiveToOneWithOneSoundPerNumberAndStartsFromNothing) {
    LoadMain();
    // The scene may come up on the loadout or already in the run, and both are accepted; only the
    // loadout needs the button.
    if (Top() == "Loadout") PressRun();
    ASSERT_EQ(Top(), "Game");
    engine::AudioSource& voice = *track().gameObject().GetComponent<engine::AudioSource>();

    std::vector<std::string> shown;
    std::set<uint64_t> sounds;
    float smallest = 1.0f;
    bool sawMultiplierBeforeMoving = false;
    while (!track().isMoving()) {
        // Five numbers are expected, so a seventh change of text ends the test here instead of
        // letting the loop collect more.
        ASSERT_LT(shown.size(), 7u);
        const std::string text = Text("Countdown");
        // A number stays up for many frames, so it is recorded only when it differs from the last
        // one. A hidden label is ignored, as its text may be stale.
        if (Shown("Countdown") && (shown.empty() || shown.back() != text)) shown.push_back(text);
        // The same playing sound is seen frame after frame under one id, so the set ends up with
        // one entry per sound started.
        if (voice.mainVoice()) sounds.insert(voice.mainVoice().value());
        smallest = std::min(smallest, game->Find("RunCanvas/Countdown")->transform().localScale().x);
        if (Text("WholeUI/Multiplier") == "x 0") sawMultiplierBeforeMoving = true;
        EXPECT_EQ(Text("WholeUI/Distance"), "0m");
        game->Frames(1);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(sounds.size(), 5u) << "one sound per number";
    EXPECT_LT(smallest, 0.1f) << "each number grows from nothing";
    EXPECT_TRUE(sawMultiplierBeforeMoving) << "before the first run the multiplier shows 0";

    // The label is put away by scaling it to zero, and the multiplier moves from 0 to 1 only once
    // the runner is moving.
    game->Frames(2);
    EXPECT_EQ(game->Find("RunCanvas/Countdown")->transform().localScale(), glm::vec3(0.0f));
    EXPECT_EQ(Text("WholeUI/Multiplier"), "x 1");
    EXPECT_EQ(Text("WholeUI/TopBar/Coins"), "0");
    EXPECT_EQ(Text("WholeUI/TopBar/Premium"), "0");
    EXPECT_EQ(runner().currentLife(), runner().maxLife);
    EXPECT_EQ(Hearts(), (std::vector<glm::vec4>{k_White, k_White, k_White}));

    runner().SetCurrentLife(2);
    game->Frames(1);
    EXPECT_EQ(Hearts(), (std::vector<glm::vec4>{k_White, k_White, k_Black})) << "two lives: the third heart is black";
    game->Seconds(1.0);
    // Metres are cut, not rounded: a distance of 12.9 reads "12m".
    EXPECT_EQ(Text("WholeUI/Distance"), std::to_string(static_cast<int>(std::floor(track().worldDistance()))) + "m");
    EXPECT_EQ(Text("WholeUI/TopBar/Score"), std::to_string(track().score().Get()));
}

TEST_F(RunFlow, PausingStopsEverythingOnceAndResumingGoesOnAtTheSameSpeed) {
    StartRun();
    game->Seconds(1.0);
    ASSERT_TRUE(Press("PauseButton"));
    EXPECT_TRUE(Shown("PauseMenu"));
    EXPECT_FALSE(Shown("WholeUI"));
    EXPECT_FALSE(Shown("PauseButton"));
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(engine::AudioListener::pause());
    // These are taken while paused, as the values that neither the second pause nor the waiting
    // may change.
    const float distance = track().worldDistance();
    const float speed = track().speed();
    const std::string score = Text("WholeUI/TopBar/Score");

    // A second pause (the phone's home button over the menu) changes nothing, not even the
    // moving flag the first one kept.
    run().Pause(false);
    EXPECT_TRUE(Shown("PauseMenu"));
    // Frames still run during this second, but with a time scale of 0 they must add nothing to
    // distance or score.
    game->Seconds(1.0);
    EXPECT_EQ(track().worldDistance(), distance);
    EXPECT_EQ(Text("WholeUI/TopBar/Score"), score);

    ASSERT_TRUE(Press("PauseMenu/Card/Resume"));
    EXPECT_FALSE(Shown("PauseMenu"));
    EXPECT_TRUE(Shown("WholeUI"));
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::pause());
    // The first pause remembered that the track was moving. Had the second one stored the flag
    // again, it would have kept false, and resuming would leave the runner standing.
    EXPECT_TRUE(track().isMoving()) << "it was moving when paused";
    EXPECT_GE(track().speed(), speed) << "not back to the starting speed";
    game->Frames(5);
    EXPECT_GT(track().worldDistance(), distance);
}

// Here the pause comes while the track is not yet moving, so that is the state to go back to.
// Setting the track in motion on every resume would skip the rest of the countdown.
TEST_F(RunFlow, PausedDuringTheCountdownTheNumberHoldsAndResumingDoesNotStartTheWorldEarly) {
    LoadMain();
    if (Top() == "Loadout") PressRun();
    game->Frames(30);
    run().Pause(true);
    // Read after the pause, so the two seconds that follow must leave it exactly equal.
    const float left = track().timeToStart();
    game->Seconds(2.0);
    EXPECT_EQ(track().timeToStart(), left);
    run().Resume();
    game->Frames(1);
    EXPECT_FALSE(track().isMoving()) << "the countdown goes on first";
    EXPECT_TRUE(Until([&] { return track().isMoving(); }, 600));
}

TEST_F(RunFlow, LosingFocusOrGoingToTheBackgroundDuringARunShowsThePauseMenu) {
    // The platform reports leaving the game in two ways, with opposite values: focus goes to
    // false, or pause goes to true. Each gets a game of its own, because the first would already
    // have opened the menu for the second.
    for (bool focus : {true, false}) {
        SCOPED_TRACE(focus ? "focus lost" : "application paused");
        StartRun();
        if (focus)
            game->world().BroadcastApplicationFocus(false);
        else
            game->world().BroadcastApplicationPause(true);
        EXPECT_TRUE(Shown("PauseMenu"));
        EXPECT_EQ(engine::Time::timeScale(), 0.0f);
        // Coming back leaves the menu up: the player resumes from it.
        game->world().BroadcastApplicationFocus(true);
        game->world().BroadcastApplicationPause(false);
        game->Frames(2);
        EXPECT_TRUE(Shown("PauseMenu"));
        run().Resume();
        // The old game goes first and the shared clock and listener are reset after it, so the
        // next round starts at normal speed with sound on.
        game.reset();
        engine::Time::Reset();
        engine::AudioListener::Reset();
    }
}

// Only a run on screen pauses: on the loadout there is nothing to stop, and a game standing
// still there with its sound off and no pause menu would be stuck.
TEST_F(RunFlow, LosingFocusOnTheLoadoutLeavesTheGameRunning) {
    LoadMain();
    ASSERT_EQ(Top(), "Loadout");
    // Both signals are sent and neither is taken back before the run starts, so a pause remembered
    // from the loadout would show up as a countdown that never ends.
    game->world().BroadcastApplicationFocus(false);
    game->world().BroadcastApplicationPause(true);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::pause());
    PressRun();
    EXPECT_TRUE(Until([&] { return track().isMoving(); }, 600)) << "the next run is not held by an old pause";
}

// The price is 3 and only premium owned in the profile can pay it: with 0 owned and 4 collected
// the button stays off. Paying also lowers what the run collected, by 3 at most and never below
// zero, so 5 becomes 2 and 1 becomes 0.
TEST_F(RunFlow, TheSecondChanceButtonAndPriceFollowThePremiumOwned) {
    struct Case {
        int owned;
        int collected;  // in the run before it ended
        bool canPay;
        int runPremiumAfter;
    };
    for (const Case& c : {Case{3, 1, true, 0}, Case{8, 5, true, 2}, Case{2, 0, false, 0}, Case{0, 4, false, 4}}) {
        SCOPED_TRACE("owned " + std::to_string(c.owned));
        profile().premium = c.owned;
        StartRun();
        // The collected amount is set before the death, so that it is already in place when the
        // popup opens.
        runner().SetPremium(c.collected);
        DieAndWaitForThePopup();
        EXPECT_FALSE(Shown("PauseButton"));
        EXPECT_EQ(Text(std::string(k_Popup).append("Owned/Count").c_str()), std::to_string(c.owned));
        EXPECT_EQ(Button(std::string(k_Popup) + "PremiumForLife").interactable(), c.canPay);

        // Pressed twice, or the ad button after it: paid once, continued once.
        (void)Press(std::string(k_Popup) + "PremiumForLife");
        (void)Press(std::string(k_Popup) + "PremiumForLife");
        // Direct calls get past a button that is hidden or not interactable, so the state itself
        // has to refuse a second payment or a second continuation.
        run().PremiumForLife();
        run().GameOver_Rewarded_Chance();
        if (c.canPay) {
            EXPECT_EQ(profile().premium, c.owned - 3);
            EXPECT_EQ(runner().premium(), c.runPremiumAfter);
            EXPECT_EQ(runner().currentLife(), 1);
            EXPECT_TRUE(track().isRerun());
            EXPECT_FALSE(Shown("GameOverPopup"));
            EXPECT_FALSE(run().isFinished());
            EXPECT_TRUE(Until([&] { return track().isMoving(); }, 600)) << "a fresh countdown, then on";
        } else {
            EXPECT_EQ(profile().premium, c.owned);
            EXPECT_EQ(runner().premium(), c.collected);
            EXPECT_TRUE(Shown("GameOverPopup"));
        }
        // Each case needs a fresh game, since a run that was continued once would not show the
        // popup at its next death.
        game.reset();
        engine::Time::Reset();
        engine::AudioListener::Reset();
    }
}

TEST_F(RunFlow, AContinuedRunKeepsItsDistanceAndItsNextDeathGoesStraightToTheResults) {
    // Exactly the price of one second chance.
    profile().premium = 3;
    StartRun();
    DieAndWaitForThePopup();
    run().Pause(true);
    EXPECT_FALSE(Shown("PauseMenu")) << "a finished run does not pause";
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    const float distance = track().worldDistance();
    const float time = run().timeSinceStart();
    ASSERT_TRUE(Press(std::string(k_Popup) + "PremiumForLife"));
    // Compared before another frame runs, so the distance must be untouched by the purchase
    // itself.
    EXPECT_EQ(track().worldDistance(), distance) << "the same run goes on";
    EXPECT_GE(run().timeSinceStart(), time);
    ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));

    RunUntilDeath();
    // The wait after a death ends somewhere between 1.5 and 2.2 seconds: at 1.5 the run is still
    // on top, and at 2.2 the results have replaced it.
    game->Seconds(1.5);
    EXPECT_EQ(Top(), "Game");
    game->Seconds(0.7);
    EXPECT_EQ(Top(), "GameOver") << "no second popup";
    EXPECT_FALSE(Shown("GameOverPopup"));
    EXPECT_FALSE(game->IsActive("RunCanvas"));

    // The results record the run when they are left, and the record reaches the server.
    auto* results = dynamic_cast<game::GameOverState*>(manager().FindState("GameOver"));
    ASSERT_NE(results, nullptr);
    // The results finish their entry over several frames, and the test leaves them only after
    // that.
    ASSERT_TRUE(Until([&] { return results->isEntryDone(); }));
    results->GoToLoadout();
    EXPECT_EQ(Top(), "Loadout");
    // The run had two deaths but is reported once, as a single run.
    EXPECT_EQ(Events("gameOver"), 1);
}

TEST_F(RunFlow, ARewardedAdClosedEarlyContinuesNothingAndLeavesOnlyGivingUp) {
    profile().premium = 5;
    StartRun();
    // The ad takes some frames to load, so it has to be ready before the runner dies and the popup
    // offers it.
    ASSERT_TRUE(Until([&] { return ads()->rewardedAd && ads()->rewardedAd->CanShowAd(); }));
    DieAndWaitForThePopup();
    ASSERT_TRUE(Press(std::string(k_Popup) + "RewardedChance"));
    ASSERT_TRUE(Until([&] { return game->Find("FullScreenAd/Card") != nullptr; }));
    game->Seconds(6.0);  // past the creative's minimum, short of its end
    ASSERT_TRUE(game->ClickButton("FullScreenAd/Card/Close"));
    game->Seconds(1.0);
    EXPECT_TRUE(Shown("GameOverPopup"));
    // The runner is still dead and the track has not been marked for a rerun, so closing the ad
    // early gave nothing.
    EXPECT_EQ(runner().currentLife(), 0);
    EXPECT_FALSE(track().isRerun());

    // The choice was made: the premium button pays nothing any more.
    (void)Press(std::string(k_Popup) + "PremiumForLife");
    // The 5 owned would cover the price, so it is the earlier choice of the ad, not a lack of
    // premium, that blocks the payment.
    EXPECT_EQ(profile().premium, 5);
    EXPECT_TRUE(Shown("GameOverPopup"));

    ASSERT_TRUE(Press(std::string(k_Popup) + "GiveUp"));
    EXPECT_EQ(Top(), "GameOver");
}

TEST_F(RunFlow, ARewardedAdWatchedToTheEndContinuesTheRunWithOneLife) {
    StartRun();
    ASSERT_TRUE(Until([&] { return ads()->rewardedAd && ads()->rewardedAd->CanShowAd(); }));
    DieAndWaitForThePopup();
    ASSERT_TRUE(Press(std::string(k_Popup) + "RewardedChance"));
    ASSERT_TRUE(Until([&] { return game->Find("FullScreenAd/Card") != nullptr; }));
    // Long enough for the creative to play to its end, unlike the 6 seconds of the early close.
    // The reward shows only after the ad is closed, hence the wait for the popup to go.
    game->Seconds(15.5);
    ASSERT_TRUE(game->ClickButton("FullScreenAd/Card/Close"));
    ASSERT_TRUE(Until([&] { return !Shown("GameOverPopup"); }, 120));
    EXPECT_EQ(runner().currentLife(), 1);
    EXPECT_TRUE(track().isRerun());
    EXPECT_TRUE(Until([&] { return track().isMoving(); }, 600));
}

TEST_F(RunFlow, OfflineThePopupShowsTheAlertAndGivingUpWaitsForAConnection) {
    StartRun();
    RunUntilDeath();
    // The connection drops after the death but before the popup opens, 2.2 seconds being enough
    // for it to appear, so the popup meets the missing connection as it opens.
    engine::Device::Instance().Network().SetOverride(false);
    game->Seconds(2.2);
    ASSERT_TRUE(Shown("GameOverPopup"));
    EXPECT_TRUE(Shown(std::string(k_Popup).append("AlertPanel").c_str()));
    // The button itself can be pressed offline; it is the change to the results that does not
    // happen. Nothing is queued either: a second press is needed once the connection is back.
    ASSERT_TRUE(Press(std::string(k_Popup) + "GiveUp"));
    EXPECT_EQ(Top(), "Game");
    EXPECT_TRUE(Shown("GameOverPopup"));

    engine::Device::Instance().Network().SetOverride(true);
    ASSERT_TRUE(Press(std::string(k_Popup) + "GiveUp"));
    EXPECT_EQ(Top(), "GameOver");
}

TEST_F(RunFlow, QuittingToTheLoadoutEndsTheRunAndRecordsNothing) {
    StartRun();
    game->Seconds(3.0);
    ASSERT_TRUE(Press("PauseButton"));
    ASSERT_TRUE(Press("PauseMenu/Card/Quit"));
    EXPECT_EQ(Top(), "Loadout");
    EXPECT_FALSE(game->IsActive("RunCanvas"));
    // The player quits from the pause menu, so quitting has to undo the pause itself; otherwise
    // the loadout would stand still and silent.
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::pause());
    EXPECT_FALSE(track().isRerun());
    EXPECT_FALSE(track().gameObject().activeSelf()) << "the track is taken down";
    // Gives a wrongly sent event time to arrive before the count is read. The start event counted
    // below shows that events from this run do get through.
    game->Seconds(3.0);
    EXPECT_EQ(Events("gameOver"), 0);
    EXPECT_TRUE(profile().highscores.empty()) << "no best run kept";
    EXPECT_EQ(Events("gameStarted"), 1) << "the run's start did reach the server";
}

TEST_F(RunFlow, QuittingTheGameDuringARunTellsTheServerItWasForced) {
    StartRun();
    game->world().BroadcastApplicationQuit();
    // No frame runs after the broadcast, so the event has to go out while the quit is being
    // handled.
    EXPECT_EQ(Events("user_end_session"), 1);
}

TEST_F(RunFlow, TheSecondTuneComesOnceAtTheThresholdAndNotAgainInALaterRun) {
    LoadMain();
    ASSERT_NE(game::MusicPlayer::instance(), nullptr) << "the game scene has its music";
    game::MusicPlayer& music = *game::MusicPlayer::instance();
    // Two silent clips of a tenth of a second each (2205 samples at 22050 per second). They serve
    // only as two different objects to tell apart in the player's first stem.
    auto theme = engine::AudioClip::FromFloat("theme", std::vector<float>(2205, 0.0f), 1, 22050);
    auto faster = engine::AudioClip::FromFloat("faster", std::vector<float>(2205, 0.0f), 1, 22050);
    run().gameTheme = theme;
    run().gameTheme2 = faster;
    // A low threshold lets a short run reach it.
    run().highScoreThreshold = 40;

    // Both passes use the same game, so whatever remembers that the second tune has played carries
    // over. The first pass changes from theme to faster; the second starts with theme again and
    // keeps it past the threshold.
    for (const char* pass : {"first run", "second run"}) {
        SCOPED_TRACE(pass);
        if (Top() == "Loadout") PressRun();
        ASSERT_EQ(Top(), "Game");
        EXPECT_EQ(music.GetStem(0), theme) << "the run's own tune";
        ASSERT_TRUE(Until([&] { return track().score().Get() >= 40; }, 60 * 30));
        game->Frames(1);
        EXPECT_EQ(music.GetStem(0), pass == std::string("first run") ? faster : theme);
        run().QuitToLoadout();
        game->Frames(1);
    }
}

// An alert left up by an offline popup whose run then went on (paid for) must not greet the
// next run's popup once the device is back online.
TEST_F(RunFlow, TheNoConnectionAlertOfAnEarlierPopupDoesNotComeBackOnline) {
    profile().premium = 3;
    StartRun();
    RunUntilDeath();
    engine::Device::Instance().Network().SetOverride(false);
    game->Seconds(2.2);
    ASSERT_TRUE(Shown(std::string(k_Popup).append("AlertPanel").c_str()));
    // Paying works without a connection, unlike giving up, so the run goes on with the alert still
    // raised on the popup that is now hidden.
    ASSERT_TRUE(Press(std::string(k_Popup) + "PremiumForLife"));
    engine::Device::Instance().Network().SetOverride(true);
    ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
    RunUntilDeath();
    game->Seconds(2.2);
    // The continued run has used its second chance, so this death skips the popup. A new run is
    // needed to see the popup again.
    ASSERT_EQ(Top(), "GameOver");
    auto* results = dynamic_cast<game::GameOverState*>(manager().FindState("GameOver"));
    ASSERT_TRUE(Until([&] { return results->isEntryDone(); }));
    results->GoToLoadout();
    game->Frames(1);

    PressRun();
    ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
    DieAndWaitForThePopup();
    EXPECT_FALSE(Shown(std::string(k_Popup).append("AlertPanel").c_str()));
}

TEST_F(RunFlow, ThePowerUpCarriedFromTheLoadoutShowsUntilItIsUsedAndThenItsIconTakesOver) {
    profile().consumables[game::ConsumableType::INVINCIBILITY] = 1;
    LoadMain();
    auto* loadout = dynamic_cast<game::LoadoutState*>(manager().topState());
    ASSERT_NE(loadout, nullptr);
    // One step from NONE reaches the only kind owned.
    loadout->ChangeConsumable(1);
    ASSERT_EQ(loadout->powerupToUse(), game::ConsumableType::INVINCIBILITY);
    PressRun();
    ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
    game->Frames(1);
    EXPECT_TRUE(Shown("WholeUI/Inventory"));
    EXPECT_EQ(game->Get<engine::Image>("RunCanvas/WholeUI/Inventory/Icon")->sprite, "invincibility");
    EXPECT_TRUE(run().powerupIcons().empty()) << "carried, not in effect";

    // Pressing the inventory slot uses the power-up: it leaves the slot and joins the runner's
    // active consumables, and that is what the icon list follows.
    ASSERT_TRUE(Press("WholeUI/Inventory"));
    game->Frames(1);
    EXPECT_FALSE(Shown("WholeUI/Inventory")) << "nothing carried any more";
    ASSERT_EQ(runner().consumables().size(), 1u);
    EXPECT_EQ(run().powerupIcons().size(), 1u) << "one icon for the power-up in effect";
    // The icons are updated while the run goes on, so thirty more frames would show thirty more
    // icons if one were added each time and not matched to the power-up it stands for.
    game->Frames(30);
    EXPECT_EQ(run().powerupIcons().size(), 1u) << "not one a frame";
}

namespace {

// A new player answers the name entry the moment it shows, before the loadout's own call for
// it: the game goes on 1.7 seconds later and nothing asks again (asking again would stop the
// game behind the panel for good).
TEST_F(RunFlow, ANewPlayersNameEntryAnsweredAtOnceLetsTheGameGoOn) {
    profile().inputNameDone = false;
    LoadMain(/*online=*/true);
    game::LeaderboardManager* boards = game::LeaderboardManager::instance();
    ASSERT_NE(boards, nullptr);
    game::AddUserName* entry = boards->userNamePanel.Get();
    ASSERT_NE(entry, nullptr);
    // Asks whether the panel is really on screen, parents included, and treats an unset canvas as
    // not shown.
    auto shown = [&] { return entry->canvas_.Get() && entry->canvas_->activeInHierarchy(); };
    ASSERT_TRUE(Until(shown, 600)) << "a player without a name is asked for one";
    // All three fields are filled before the answer is submitted, as soon as the panel is seen.
    entry->nameInput->SetText("Quick");
    entry->emailInput->SetText("quick@example.com");
    entry->instagramInput->SetText("quickone");
    entry->OnSubmitBtn();
    ASSERT_TRUE(Until([&] { return profile().inputNameDone && !shown(); }, 60 * 10)) << "the panel goes once answered; status: "
        << (entry->statusMsg ? entry->statusMsg->text : "") << " done " << profile().inputNameDone << " scale "
        << engine::Time::timeScale();
    // Three seconds outlast both the 1.7 second wait after the answer and the loadout's own
    // delayed call, so a second question would have appeared and stopped the clock by now.
    game->Seconds(3.0);
    EXPECT_FALSE(shown()) << "nothing asks again";
    EXPECT_EQ(engine::Time::timeScale(), 1.0f) << "the game goes on";
}

}  // namespace
