#include "FlowFixture.h"

#include <algorithm>
#include <optional>

#include "game/Autoplay/AutoplayBot.h"
#include "game/GameManager/GameOverState.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "platform/services/LeaderboardsService.h"

using namespace flow_test;

namespace {

struct TenRuns : FlowFixture {
    // The bot steers for `seconds`, then lets go, and the runner runs into what comes.
    void PlayAndDie(double seconds) {
        game::AutoplayBot bot(track(), runner(), game->input());
        const int steered = static_cast<int>(seconds * 60.0);
        for (int frame = 0; frame < steered && runner().currentLife() > 0; ++frame) {
            bot.BeforeFrame();
            game->Frames(1);
        }
        RunUntilDeath();
    }

    // From the results, the next run: through the interstitial (closed as a player closes it).
    void RunAgainFromTheResults() {
        results().RunAgain();
        ASSERT_TRUE(Until([&] {
            if (game->Find("FullScreenAd/Card/Close")) (void)game->ClickButton("FullScreenAd/Card/Close");
            return Top() == "Game";
        })) << "the interstitial's end starts the next run";
    }

    game::GameOverState& results() { return *dynamic_cast<game::GameOverState*>(manager().FindState("GameOver")); }

    double OwnScore(const std::string& board) {
        return Await(platform::LeaderboardsService::Instance().GetPlayerScoreAsync(board)).score;
    }
};

// Run after run as a player plays them: each one given up at the second chance, the next
// started from the results or from the loadout in turn. The boards, the profile and the
// missions end as the runs say.
TEST_F(TenRuns, TenRunsInARowLeaveTheBoardsAndTheProfileAsTheRunsSay) {
    constexpr int k_Runs = 10;
    LoadMain();
    const int coinsBefore = profile().coins;
    int best = 0, coins = 0;
    for (int i = 0; i < k_Runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        if (i == 0 || Top() == "Loadout")
            PressRun();
        else
            RunAgainFromTheResults();
        ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
        PlayAndDie(4.0 + 2.0 * (i % 4));
        game->Seconds(2.1);
        ASSERT_TRUE(Press(std::string(k_Popup) + "GiveUp")) << "giving up at the second chance";
        ASSERT_EQ(Top(), "GameOver");
        ASSERT_TRUE(Until([&] { return results().isEntryDone(); })) << "the results post and show the boards";
        const int score = static_cast<int>(track().score().Get());
        best = std::max(best, score);
        coins += runner().coins();
        if (i % 2 == 1) {
            results().GoToLoadout();
            game->Frames(2);
            ASSERT_EQ(Top(), "Loadout");
        }
    }
    if (Top() == "GameOver") results().GoToLoadout();  // leaving records the last run
    game->Frames(2);
    tarnwick_test::LetAnswersLand();
    Await(game::PlayerData::instance()->WaitForSaves());

    ASSERT_GT(best, 0);
    ASSERT_GT(coins, 0) << "the bot picks diamonds up";
    EXPECT_EQ(OwnScore("Tarnwick"), best) << "the all-time board keeps the best run";
    EXPECT_EQ(OwnScore("Weekly_Leaderboard"), best) << "so does this week's";
    EXPECT_EQ(OwnScore("Diamonds_Leaderboard"), coins) << "the diamond board counts every diamond picked up";
    EXPECT_EQ(profile().coins, coinsBefore + coins) << "each diamond went into the profile as it was picked up";
    ASSERT_FALSE(profile().highscores.empty());
    EXPECT_EQ(profile().highscores.front().score, best) << "the best local score is the best run";
    EXPECT_EQ(game::PlayerData::instance()->missions.size(), 3u) << "the missions stay topped up to three";
}

}  // namespace
