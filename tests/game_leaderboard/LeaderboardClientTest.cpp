// The leaderboard client against a real server: the player's own values, the zero entries of a
// player who has none, the weekly board emptied by an operator, the posts and the loads.

#include "BoardsFixture.h"
#include "game/Replay/RunReplayer.h"
#include "game/Tracks/ProfileRunServices.h"
#include "server/verify/ScoreVerifier.h"

using namespace tarnwick_test;
using game::LeaderboardType;

using LeaderboardClientTest = BoardsFixture;

TEST_F(LeaderboardClientTest, APlayerWithoutEntriesGetsZeroEntriesWithTheProfilesContactDetails) {
    SignInMe("nova");
    // The client's own start, offline, asks nothing: the one look below is the only one. A
    // start of its own racing it would post the zero entries first, and then the look finds them.
    engine::Device::Instance().Network().SetOverride(false);
    StartGame();
    engine::Device::Instance().Network().SetOverride(true);
    game::LeaderboardManager& client = Client();
    // Values from before: the main one survives a missing entry, the other two do not.
    client.boardsScore.MainBoardScore = 50.0;
    client.boardsScore.WeekBoardScore = 30.0;
    client.boardsScore.DiamondBoardScore = 7.0;
    Drive(client.InitializatingLeaderBoard());

    for (const auto& board : {k_MainBoard, k_WeeklyBoard, k_DiamondBoard}) {
        auto own = OwnEntry(*me, board);
        ASSERT_TRUE(own) << board;
        EXPECT_DOUBLE_EQ(own->score, 0.0) << board;
        EXPECT_EQ(nlohmann::json::parse(own->metadata),
                  (nlohmann::json{{"Email", "nova@example.com"}, {"Instagram", "nova_runs"}}))
            << board;
    }
    EXPECT_DOUBLE_EQ(client.boardsScore.MainBoardScore.Get(), 50.0);
    EXPECT_DOUBLE_EQ(client.boardsScore.WeekBoardScore.Get(), 0.0);
    EXPECT_DOUBLE_EQ(client.boardsScore.DiamondBoardScore.Get(), 0.0);
    EXPECT_TRUE(client.isMainDataLoaded && client.isWeeklyDataLoaded && client.isDiamondDataLoaded);
    ASSERT_TRUE(client.MainBoardPlayers);
    ASSERT_EQ(client.MainBoardPlayers->size(), 1u);
    EXPECT_EQ((*client.MainBoardPlayers)[0].playerName, myName);
}

TEST_F(LeaderboardClientTest, ExistingEntriesBecomeTheValuesInMemory) {
    SignInMe("vega");
    Await(me->boards.AddPlayerScoreAsync(k_MainBoard, 910));
    Await(me->boards.AddPlayerScoreAsync(k_WeeklyBoard, 420));
    Await(me->boards.AddPlayerScoreAsync(k_DiamondBoard, 66));
    StartGame();
    game::LeaderboardManager& client = Client();
    ASSERT_TRUE(RunUntil([&] { return client.isDiamondDataLoaded; }));
    EXPECT_DOUBLE_EQ(client.boardsScore.MainBoardScore.Get(), 910);
    EXPECT_DOUBLE_EQ(client.boardsScore.WeekBoardScore.Get(), 420);
    EXPECT_DOUBLE_EQ(client.boardsScore.DiamondBoardScore.Get(), 66);
}

TEST_F(LeaderboardClientTest, WithoutANetworkOrANameTheInitialisationOnlyMarksItself) {
    for (bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "no name yet");
        SignInMe(offline ? "offl" : "anon", /*named=*/offline);
        engine::Device::Instance().Network().SetOverride(!offline);
        StartGame();
        game->Frames(30);
        EXPECT_TRUE(Client().isLeaderBoardInitialized);
        EXPECT_FALSE(Client().isMainDataLoaded);
        EXPECT_FALSE(OwnEntry(*me, k_MainBoard));
        EXPECT_FALSE(OwnEntry(*me, k_WeeklyBoard));
        engine::Device::Instance().Network().SetOverride(true);
    }
}

TEST_F(LeaderboardClientTest, AnOperatorsWeeklyResetLetsTheNextLowerRunOntoTheBoard) {
    SignInMe("rook");
    StartGame();
    game::LeaderboardManager& client = Client();
    Drive(client.InitializatingLeaderBoard());
    client.boardsScore.WeekBoardScore = 800.0;
    client.boardsScore.MainBoardScore = 800.0;
    Drive(client.UpdateWeeklyBoardScore());
    Drive(client.UpdateMainBoardScore());

    ResetBoard(k_WeeklyBoard);
    // The next look at the weekly board finds no entry: the value in memory goes back to 0 and a
    // zero entry puts the player on the new week's board.
    EXPECT_FALSE(Drive(client.GetPlayerScore(k_WeeklyBoard, LeaderboardType::Weekly)));
    EXPECT_DOUBLE_EQ(client.boardsScore.WeekBoardScore.Get(), 0.0);
    ASSERT_TRUE(OwnEntry(*me, k_WeeklyBoard));
    EXPECT_DOUBLE_EQ(OwnEntry(*me, k_WeeklyBoard)->score, 0.0);

    // A run of 120, lower than last week's 800, beats the new week's value and is posted.
    const double run = 120.0;
    ASSERT_GT(run, client.boardsScore.WeekBoardScore.Get());
    client.boardsScore.WeekBoardScore = run;
    Drive(client.UpdateWeeklyBoardScore());
    EXPECT_DOUBLE_EQ(OwnEntry(*me, k_WeeklyBoard)->score, 120.0);
    EXPECT_DOUBLE_EQ(OwnEntry(*me, k_MainBoard)->score, 800.0);
}

TEST_F(LeaderboardClientTest, TheDiamondPostReloadsTheDiamondBoardAndPickupsRaiseItsValue) {
    OtherPlayer("opal", -1, -1, 5);
    SignInMe("jade");
    StartGame();
    game::LeaderboardManager& client = Client();
    game::ProfileRunServices run;
    for (int i = 0; i < 9; ++i) run.RaiseDiamondBoardScore();
    EXPECT_DOUBLE_EQ(client.boardsScore.DiamondBoardScore.Get(), 9.0);

    client.isDiamondDataLoaded = false;
    Drive(client.UpdateDiamondBoardScore());
    ASSERT_TRUE(client.isDiamondDataLoaded);
    ASSERT_EQ(client.DiamondBoardPlayers->size(), 2u);
    EXPECT_EQ((*client.DiamondBoardPlayers)[0].playerName, myName);
    EXPECT_DOUBLE_EQ((*client.DiamondBoardPlayers)[0].score.Get(), 9.0);
}

TEST_F(LeaderboardClientTest, TheRowsAreMadeHiddenUnderEachContainer) {
    SignInMe("rows");
    StartGame();
    for (const auto* board : {&screens.mainBoard, &screens.weeklyBoard, &screens.diamondBoard}) {
        const auto& rows = (*board)->entriesRoot->children();
        EXPECT_EQ(rows.size(), 100u);
        for (const auto& row : rows) EXPECT_FALSE(row->activeSelf());
    }
    EXPECT_EQ(screens.miniBoard->entriesRoot->children().size(), 3u);
}

TEST_F(LeaderboardClientTest, ASecondClientRemovesItselfAndTheFirstStaysLive) {
    SignInMe("solo");
    StartGame();
    game::LeaderboardManager* first = game::LeaderboardManager::instance();
    ASSERT_EQ(first, &Client());
    engine::GameObject& extra = game->world().CreateObject("SecondClient");
    extra.AddComponent<game::LeaderboardManager>();
    game->Frames(2);
    EXPECT_EQ(game::LeaderboardManager::instance(), first);
    EXPECT_EQ(game->Find("SecondClient"), nullptr);
}

namespace {

// The all-time board takes only scores the server has seen played.
struct VerifiedPostTest : BoardsFixture {
    VerifiedPostTest()
        : BoardsFixture([](server::ServerConfig& config) {
              config.boards.front().verification = server::Verification::Hold;
              config.verifier.command = {TARNWICK_VERIFY_EXE};
              config.verifier.timeout = std::chrono::seconds(60);
          }) {}
    void WaitForReplays() { ASSERT_TRUE(server.Get().scoreVerifier()->WaitIdle(std::chrono::seconds(60))); }
};

}  // namespace

TEST_F(VerifiedPostTest, TheRunsScoreGoesWithItsLogAndNoOtherScoreDoes) {
    auto recorded = game::RunReplayer::RecordAutoplay({7, 60 * 20});
    ASSERT_TRUE(recorded) << recorded.error();
    const game::RunLog& run = recorded.value();
    SignInMe("verified");
    StartGame();
    game::LeaderboardManager& client = Client();
    Drive(client.InitializatingLeaderBoard());  // the zero entries need no run

    client.SetLastRunLog(run.Write(), run.figures.score);
    client.boardsScore.MainBoardScore = static_cast<double>(run.figures.score);
    Drive(client.UpdateMainBoardScore());
    WaitForReplays();
    auto own = OwnEntry(*me, k_MainBoard);
    ASSERT_TRUE(own);
    EXPECT_DOUBLE_EQ(own->score, run.figures.score);
    EXPECT_EQ(own->verification, "verified");

    // A value the run did not make goes without the log, and this board takes none such.
    client.boardsScore.MainBoardScore = run.figures.score + 500.0;
    auto doctored = client.UpdateMainBoardScore();
    EXPECT_TRUE(RunUntil([&] { return doctored.isDone(); }));
    EXPECT_THROW(doctored.Get(), platform::LeaderboardException);
    EXPECT_DOUBLE_EQ(OwnEntry(*me, k_MainBoard)->score, run.figures.score);
}
