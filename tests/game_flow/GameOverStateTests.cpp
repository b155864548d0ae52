// The results screen: what it posts to the boards, what it reports, and recording the run once.

#include "ScreensFixture.h"

#include "game/Characters/CharacterInputController.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/Missions/MissionBase.h"
#include "tests/support/RawApi.h"

namespace flow_screens_test {

// Both accessors follow the fixture's pointers at each call, so they also serve a test that builds
// the game more than once.
struct GameOverTest : ScreensFixture {
    game::LeaderboardManager& Client() { return *boards.client; }
    game::GameOverState& Results() { return *results.state; }

    // The game with the boards loaded and a run played.
    void StartAndPlay() {
        StartGame(/*doneFirstTime=*/true);
        // The boards have to be loaded first, or a late answer could overwrite the stored scores
        // that a test sets by hand.
        ASSERT_TRUE(Until([&] { return Client().isLeaderBoardInitialized && Client().isMainDataLoaded; }));
        PlaySomeRun();
        // A score above 0 keeps "one below the score" from going negative and makes sure that a
        // stored 0 is beaten.
        ASSERT_GT(Score(), 0);
    }
    bool MiniBoardShown() const { return boards.miniBoardScreen->activeSelf(); }
};

// A board gets the score only when it is strictly higher than the stored value. Each round builds
// the game anew, sets the stored values relative to the score just played and then looks at the
// log, the client's flags and the server's entries.
TEST_F(GameOverTest, TheScoreIsPostedOnlyToTheBoardsItBeats) {
    struct Case {
        const char* name;
        int mainBelow;    // how far the stored main value is below the score
        int weeklyBelow;  // the same for the weekly value
        bool main, weekly;
    };
    const Case cases[] = {
        {"equal to both", 0, 0, false, false},
        {"one more than both", 1, 1, true, true},
        {"beats the weekly only", 0, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAndPlay();
        const int score = Score();
        // With a score of 300, the second case stores 299 for both boards and both are posted; the
        // first stores 300 and neither is.
        Client().boardsScore.MainBoardScore = score - c.mainBelow;
        Client().boardsScore.WeekBoardScore = score - c.weeklyBelow;
        Client().isMainDataLoaded = Client().isWeeklyDataLoaded = true;
        EnterResults();

        EXPECT_EQ(LogHas("Mian score updated"), c.main);
        EXPECT_EQ(LogHas("Week score updated"), c.weekly);
        const bool anyPosted = c.main || c.weekly;
        // One post is enough to clear both flags: in the third case only the weekly board is
        // beaten, yet the main data counts as not loaded too.
        EXPECT_EQ(Client().isMainDataLoaded, !anyPosted);
        EXPECT_EQ(Client().isWeeklyDataLoaded, !anyPosted);
        auto mainEntry = OwnEntry(k_MainBoard);
        auto weeklyEntry = OwnEntry(k_WeeklyBoard);
        // No entry and an entry with another score both count as not posted.
        EXPECT_EQ(mainEntry && mainEntry->score == score, c.main);
        EXPECT_EQ(weeklyEntry && weeklyEntry->score == score, c.weekly);
        EXPECT_TRUE(OwnEntry(k_DiamondBoard).has_value()) << "the diamonds are posted every time";
        EXPECT_EQ(results.scoreText->text, std::to_string(score));
        EXPECT_TRUE(MiniBoardShown());
        EXPECT_FALSE(results.loadingPanel->activeSelf());

        game->log().Clear();
        // The game goes before the boards are reset, and answers still on their way get time to
        // land, so a late post cannot put an entry back.
        game.reset();
        LetAnswersLand();
        RawApi admin(server.url());
        // Entries left from this round would otherwise answer for the next one, where a board may
        // be expected to stay empty.
        for (const std::string& board : {k_MainBoard, k_WeeklyBoard, k_DiamondBoard})
            ASSERT_EQ(admin.Call("POST", "/v1/admin/leaderboards/" + board + "/reset", "", k_AdminToken).status, 200);
    }
}

// Each currency with an amount above 0 gives one item, coins before premium, and the items of one
// call share a transaction id.
TEST_F(GameOverTest, CollectedCurrencyIsReportedOncePerKindUnderOneTransaction) {
    struct Case {
        const char* name;
        int coins, premium;
        std::vector<std::pair<std::string, int>> expected;  // item id and amount
    };
    const std::vector<Case> cases = {
        {"nothing collected", 0, 0, {}},
        {"twelve coins", 12, 0, {{"fishbone", 12}}},
        {"coins and premium", 5, 2, {{"fishbone", 5}, {"anchovies", 2}}},
    };
    engine::Device::Instance().Network().SetOverride(false);  // the report does not wait for the boards
    StartGame(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round, so the count covers this entry into the results alone.
        analytics->items.clear();
        run.characterController->SetCoins(c.coins);
        run.characterController->SetPremium(c.premium);
        EnterResults();
        ASSERT_EQ(analytics->items.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const game::ItemTransaction& item = analytics->items[i];
            EXPECT_EQ(item.itemId, c.expected[i].first);
            EXPECT_EQ(item.amount, c.expected[i].second);
            EXPECT_EQ(item.transactionContext, "gameplay");
            EXPECT_EQ(item.itemType, "consumable");
            EXPECT_EQ(item.level, std::to_string(Profile().rank));
            EXPECT_EQ(item.transactionId.size(), 36u);
            // The first item is compared with itself, so only the case with both currencies really
            // tests the shared id.
            EXPECT_EQ(item.transactionId, analytics->items.front().transactionId) << "one id per call";
        }
        if (!c.expected.empty()) {
            // The first item is the coins in both cases that reach this line, so its balance is
            // compared with the profile's coins.
            EXPECT_EQ(analytics->items.front().balance, Profile().coins);
        }
        // Back to the loadout, so that the next round enters the results afresh.
        manager->SwitchState("Loadout");
        game->Frames(1);
    }
    // Each call is a transaction of its own.
    analytics->items.clear();
    run.characterController->SetCoins(3);
    run.characterController->SetPremium(0);
    EnterResults();
    // Entering the results has already reported the 3 coins; this second call reports them again,
    // which gives two items whose ids must differ.
    Results().CreditCoins();
    ASSERT_EQ(analytics->items.size(), 2u);
    EXPECT_NE(analytics->items[0].transactionId, analytics->items[1].transactionId);
}

TEST_F(GameOverTest, OfflineTheResultsShowWithoutPosting) {
    engine::Device::Instance().Network().SetOverride(false);
    // Set to its maximum before the game starts, so that the results find a complete mission.
    game::PlayerData::instance()->missions.front()->progress = game::PlayerData::instance()->missions.front()->max;
    StartGame(true);
    PlaySomeRun(4.0);
    EnterResults();
    EXPECT_EQ(results.scoreText->text, std::to_string(Score()));
    EXPECT_TRUE(results.canvas->activeSelf());
    EXPECT_TRUE(MiniBoardShown());
    EXPECT_TRUE(missions.panel->activeSelf()) << "a complete mission opens the popup";
    EXPECT_FALSE(LogHas("Mian score updated"));
    // Online the diamonds are posted whatever the score, so their absence shows that nothing at
    // all was sent.
    EXPECT_FALSE(OwnEntry(k_DiamondBoard).has_value());
    EXPECT_FALSE(OwnEntry(k_MainBoard).has_value());
}

TEST_F(GameOverTest, ARoundTripToTheShopRecordsTheRunOnceOnLeaving) {
    engine::Device::Instance().Network().SetOverride(false);
    StartGame(true);
    PlaySomeRun(4.0);
    // Leaving the results should add exactly one highscore to this count, and the trip to the shop
    // none.
    const size_t bestBefore = Profile().highscores.size();
    EnterResults();
    ASSERT_TRUE(game->ClickButton("GameOverCanvas/Shop").ok());
    game->Frames(2);
    EXPECT_EQ(shopLoads, 1);
    EXPECT_EQ(Top(), "GameOver");
    EXPECT_TRUE(analytics->gameOvers.empty()) << "the shop is not the end of the results";
    // The shop was loaded over the results, which stayed the top state; it has to be unloaded
    // before the results' own button is used.
    ASSERT_TRUE(game->world().UnloadSceneNow("shop"));

    ASSERT_TRUE(game->ClickButton("GameOverCanvas/Loadout").ok());
    game->Frames(2);
    EXPECT_EQ(Top(), "Loadout");
    EXPECT_TRUE(LogHas("MainMenu"));
    ASSERT_EQ(analytics->gameOvers.size(), 1u);
    // The reported score is the one noted at the runner's death.
    EXPECT_EQ(std::get<int>(analytics->gameOvers[0].at("score")), run.characterController->characterCollider->deathData().score);
    EXPECT_EQ(Profile().highscores.size(), bestBefore + 1);
    EXPECT_FALSE(run.trackManager->isRerun());

    // Recording again by hand changes nothing: one run, one record.
    Results().FinishRun();
    EXPECT_EQ(analytics->gameOvers.size(), 1u);
    EXPECT_EQ(Profile().highscores.size(), bestBefore + 1);
}

TEST_F(GameOverTest, LeavingBeforeTheBoardsAnswerKeepsTheResultsOffTheNextScreen) {
    // A complete mission would open the popup if the results were still showing, which gives the
    // closed panel below its meaning.
    game::PlayerData::instance()->missions.front()->progress = game::PlayerData::instance()->missions.front()->max;
    StartAndPlay();
    // The played score is above 0, so the main board is beaten and a post is under way when the
    // player leaves.
    Client().boardsScore.MainBoardScore = 0;
    run.characterController->SetCoins(12);
    // No frame runs between entering the results and leaving them, so the rest of the entry has to
    // finish with the loadout already on top.
    manager->SwitchState("GameOver");
    Results().GoToLoadout();  // pressed while the posts are on their way
    // If the coins were read only after the answers came in, the report would find 0 instead of
    // 12.
    run.characterController->SetCoins(0);  // as the next run would
    LetAnswersLand();
    // The log line proves that the posting went on to its end after the player had left; only then
    // do the checks on the hidden panels count.
    ASSERT_TRUE(Until([&] { return LogHas("Week score updated"); }));
    LetAnswersLand();
    game->Frames(2);
    EXPECT_EQ(Top(), "Loadout");
    EXPECT_FALSE(MiniBoardShown()) << "the small board belongs to the results screen";
    EXPECT_FALSE(missions.panel->activeSelf());
    ASSERT_EQ(analytics->items.size(), 1u) << "the currency is reported even so";
    EXPECT_EQ(analytics->items[0].amount, 12) << "the run's own coins, not the next run's";
    // Leaving early still records the run, and the late answers do not record it a second time.
    EXPECT_EQ(analytics->gameOvers.size(), 1u);
}

}  // namespace flow_screens_test
