#include "FlowFixture.h"

#include <algorithm>

#include "engine/input/KeyCode.h"
#include "game/Consumable/ConsumableType.h"
#include "game/GameManager/GameOverState.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/Replay/RunLog.h"
#include "game/Replay/RunReplayer.h"
#include "platform/services/LeaderboardsService.h"
#include "server/BoardConfig.h"
#include "server/ServerConfig.h"
#include "server/verify/ScoreVerifier.h"

using namespace flow_test;

namespace {

// A run played through the game scene leaves its log with the run state; played again
// headless from that log alone, it must come to the figures the player saw, or the server
// refuses an honest score.
struct RunRecording : FlowFixture {
    // The all-time board takes only scores whose replay agrees.
    RunRecording()
        : FlowFixture([](server::ServerConfig& config) {
              config.boards.front().verification = server::Verification::Hold;
              config.verifier.command = {TARNWICK_VERIFY_EXE};
              config.verifier.timeout = std::chrono::seconds(60);
          }) {}

    // What the run screen showed when the run was over.
    game::RunFigures shown;
    int32_t premiumPaid = 0;  // for the second chance, taken off the run's count on screen

    void StartRunCarrying(game::ConsumableType type) {
        profile().consumables[type] = 1;
        LoadMain();
        auto* loadout = dynamic_cast<game::LoadoutState*>(manager().topState());
        ASSERT_NE(loadout, nullptr);
        while (loadout->powerupToUse() != type) loadout->ChangeConsumable(1);
        PressRun();
        ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
    }

    // A few moves by key and the carried power-up by its button, then into the obstacles.
    void PlayAFewMoves() {
        game->Frames(20);
        ASSERT_TRUE(Press("WholeUI/Inventory"));
        for (engine::KeyCode key : {engine::KeyCode::LeftArrow, engine::KeyCode::UpArrow, engine::KeyCode::RightArrow,
                                    engine::KeyCode::RightArrow, engine::KeyCode::DownArrow, engine::KeyCode::LeftArrow}) {
            game->PressKey(key);
            game->Frames(25);
        }
    }

    void Note() {
        shown = {track().score().Get(), track().worldDistance(), runner().coins(), runner().premium(), 0};
    }

    // Gives up at the popup, or lets a continued run go to the results by itself.
    void LeaveForTheResults(bool giveUp) {
        if (giveUp) {
            ASSERT_TRUE(Press(std::string(k_Popup) + "GiveUp"));
        } else {
            ASSERT_TRUE(Until([&] { return Top() == "GameOver"; }, 60 * 3));
        }
        ASSERT_EQ(Top(), "GameOver");
        auto* results = dynamic_cast<game::GameOverState*>(manager().FindState("GameOver"));
        ASSERT_NE(results, nullptr);
        ASSERT_TRUE(Until([&] { return results->isEntryDone(); }));
    }

    // The server replayed the posted log and took the score; the log, replayed here with the
    // game gone, comes to what the screen showed.
    void ExpectTheReplayToAgree(bool continued) {
        ASSERT_GT(shown.score, 0);
        const std::string bytes = run().runLog().Write();
        ASSERT_TRUE(server.Get().scoreVerifier()->WaitIdle(std::chrono::seconds(60)));
        const std::string board = game::LeaderboardManager::instance()->mainLeaderboardId;
        platform::LeaderboardEntry own = Await(platform::LeaderboardsService::Instance().GetPlayerScoreAsync(board));
        EXPECT_EQ(own.verification, "verified");
        EXPECT_DOUBLE_EQ(own.score, shown.score);
        game.reset();
        engine::Time::Reset();

        engine::Result<game::RunLog> log = game::RunLog::Read(bytes);
        ASSERT_TRUE(log) << log.error();
        EXPECT_FALSE(log.value().inputs.empty()) << "the moves are in the log";
        EXPECT_EQ(log.value().secondChanceFrame.has_value(), continued);
        EXPECT_EQ(log.value().powerups, std::vector<uint8_t>{static_cast<uint8_t>(game::ConsumableType::SCORE_MULTIPLAYER)});
        auto replayed = game::RunReplayer::Replay(log.value());
        ASSERT_TRUE(replayed) << replayed.error();
        const game::RunFigures& figures = replayed.value().figures;
        EXPECT_TRUE(replayed.value().died);
        EXPECT_EQ(figures.score, shown.score);
        EXPECT_EQ(figures.distance, shown.distance);
        EXPECT_EQ(figures.coins, shown.coins);
        EXPECT_EQ(figures.premium - premiumPaid, shown.premium);
        EXPECT_EQ(figures, log.value().figures) << "the log claims what its replay makes";
    }

    // After a second chance: a move, the run to its end, and the replay of the whole log.
    void PlayTheSecondLifeOutAndExpectTheReplayToAgree() {
        game->PressKey(engine::KeyCode::LeftArrow);
        RunUntilDeath();
        game->Frames(1);
        Note();
        LeaveForTheResults(false);
        ExpectTheReplayToAgree(true);
    }
};

}  // namespace

TEST_F(RunRecording, ARunPlayedWithMovesAndAPowerUpReplaysToTheFiguresItShowed) {
    StartRunCarrying(game::ConsumableType::SCORE_MULTIPLAYER);
    PlayAFewMoves();
    DieAndWaitForThePopup();
    Note();
    LeaveForTheResults(true);
    ExpectTheReplayToAgree(false);
}

TEST_F(RunRecording, ARunContinuedWithPremiumReplaysToTheFiguresItShowed) {
    profile().premium = 4;
    StartRunCarrying(game::ConsumableType::SCORE_MULTIPLAYER);
    PlayAFewMoves();
    DieAndWaitForThePopup();
    const int32_t before = runner().premium();
    game->Frames(7);  // the choice takes a moment
    ASSERT_TRUE(Press(std::string(k_Popup) + "PremiumForLife"));
    premiumPaid = before - runner().premium();
    ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
    PlayTheSecondLifeOutAndExpectTheReplayToAgree();
}

// The second chance paid by watching a rewarded ad: the game stands still while the ad shows
// and the run goes on when its reward comes, which the replay must meet at the same frame.
TEST_F(RunRecording, ARunContinuedByAWatchedAdReplaysToTheFiguresItShowed) {
    StartRunCarrying(game::ConsumableType::SCORE_MULTIPLAYER);
    ASSERT_TRUE(Until([&] { return ads()->rewardedAd && ads()->rewardedAd->CanShowAd(); }));
    PlayAFewMoves();
    DieAndWaitForThePopup();
    game->Frames(7);
    ASSERT_TRUE(Press(std::string(k_Popup) + "RewardedChance"));
    ASSERT_TRUE(Until([&] { return game->Find("FullScreenAd/Card") != nullptr; }));
    // Keys while the ad stands the game still, before its reward and after: in the log at the
    // frame the run goes on from, and no moves of a runner that is down or counting down.
    game->PressKey(engine::KeyCode::LeftArrow);
    game->Frames(3);
    game->PressKey(engine::KeyCode::UpArrow);
    game->Seconds(15.5);  // to the creative's end
    game->PressKey(engine::KeyCode::RightArrow);
    game->Frames(3);
    game->PressKey(engine::KeyCode::DownArrow);
    ASSERT_TRUE(game->ClickButton("FullScreenAd/Card/Close"));
    ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
    EXPECT_EQ(runner().currentLife(), 1);
    const game::RunLog& log = run().runLog();
    ASSERT_TRUE(log.secondChanceFrame);
    EXPECT_EQ(std::count_if(log.inputs.begin(), log.inputs.end(),
                            [&](const game::RunInput& input) { return input.frame == *log.secondChanceFrame; }),
              4);
    EXPECT_EQ(runner().currentLane(), 1) << "the runner went on from the middle lane";
    PlayTheSecondLifeOutAndExpectTheReplayToAgree();
}

// Leaving a run for the loadout lets go of the runner's control: the next run is a new log.
TEST_F(RunRecording, QuittingARunStopsItsRecordingAndTheNextRunStartsAFreshLog) {
    StartRun();
    game->PressKey(engine::KeyCode::LeftArrow);
    ASSERT_TRUE(Press("PauseButton"));
    ASSERT_TRUE(Press("PauseMenu/Card/Quit"));
    EXPECT_FALSE(runner().actionTaken) << "no recorder hooked to the control";
    PressRun();
    EXPECT_TRUE(runner().actionTaken);
    EXPECT_TRUE(run().runLog().inputs.empty()) << "the quit run's move is not in the new log";
}

// The price of a second chance comes off the run's premium on screen, which no replay can
// know of: the log claims the premium the run collected.
TEST_F(RunRecording, PremiumPaidForTheSecondChanceStillCountsAsCollectedInTheLog) {
    profile().premium = 3;
    StartRun();
    runner().SetPremium(5);
    DieAndWaitForThePopup();
    ASSERT_TRUE(Press(std::string(k_Popup) + "PremiumForLife"));
    EXPECT_EQ(runner().premium(), 2);
    ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
    RunUntilDeath();
    LeaveForTheResults(false);
    EXPECT_EQ(run().runLog().figures.premium, 5);
}
