// The board screens: rows in the service's order, the player's own row marked "ME" in the list
// or under it, the colours, the tabs, the reset check of the weekly board, no network, and two
// players (with the same typed name) seeing each other on all three boards.

#include "BoardsFixture.h"
#include "engine/ui/Image.h"

using namespace tarnwick_test;
using game::LeaderboardType;

namespace {
glm::vec4 Background(const engine::GameObject& row) { return row.GetComponent<engine::Image>()->color; }

// The rows around the player as shown, as ShownRows reads the list.
std::vector<std::string> ShownNeighbours(const game::Leaderboard& board) {
    std::vector<std::string> rows;
    for (const auto& child : board.neighbourRoot->children()) {
        if (!child->activeSelf()) continue;
        const auto* row = child->GetComponent<game::HighscoreUI>();
        std::string shown = row->number->text;
        if (!row->playerName->text.empty()) shown += " " + row->playerName->text + " " + row->score->text;
        rows.push_back(shown);
    }
    return rows;
}
}  // namespace

using LeaderboardScreenTest = BoardsFixture;

TEST_F(LeaderboardScreenTest, SevenEntriesFillSevenRowsWithTheOwnRowMarkedInTheList) {
    const std::string a = OtherPlayer("ada", 900);
    const std::string b = OtherPlayer("bob", 800);
    const std::string c = OtherPlayer("cyd", 700);
    OtherPlayer("dia", 500);
    OtherPlayer("eddy", 400);
    OtherPlayer("fab", 12.5);
    SignInMe("myself");
    Await(me->boards.AddPlayerScoreAsync(k_MainBoard, 600));
    StartGame();
    game::Leaderboard& board = *screens.mainBoard;
    board.PlayerColor = {0.2f, 0.4f, 0.6f, 0.3f};
    OpenAndLoad(board);

    const auto rows = ShownRows(board);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "1 " + a + " 900");
    EXPECT_EQ(rows[1], "2 " + b + " 800");
    EXPECT_EQ(rows[2], "3 " + c + " 700");
    EXPECT_EQ(rows[3], "4 ME 600");
    EXPECT_EQ(rows[6].substr(rows[6].size() - 5), " 12.5");
    EXPECT_EQ(board.entriesRoot->children()[7]->activeSelf(), false);
    EXPECT_TRUE(board.isAvailable);
    EXPECT_FALSE(board.playerEntry->gameObject().activeSelf());

    // The own row: the player's colour at full opacity; the others transparent over the text
    // colour, the even positions (the first included) striped.
    const auto& children = board.entriesRoot->children();
    const glm::vec4 own = Background(*children[3]);
    EXPECT_EQ(own, glm::vec4(board.PlayerColor.r, board.PlayerColor.g, board.PlayerColor.b, 1.0f));
    EXPECT_EQ(Background(*children[0]), board.evenEntriesColor);
    EXPECT_EQ(Background(*children[2]), board.evenEntriesColor);
    EXPECT_EQ(Background(*children[1]), glm::vec4(board.TextColor.r, board.TextColor.g, board.TextColor.b, 0.0f));
    EXPECT_EQ(children[1]->GetComponent<game::HighscoreUI>()->score->color, board.TextColor);
    EXPECT_EQ(children[3]->name(), myName);
}

TEST_F(LeaderboardScreenTest, BelowTheTopRowsTheOwnRowShowsTheServiceRankAndTheLocalValue) {
    for (const char* name : {"gus", "hal", "ivy", "joe"}) OtherPlayer(name, 1000);
    SignInMe("kit");
    Await(me->boards.AddPlayerScoreAsync(k_MainBoard, 250));
    // A screen without rows for the neighbours (and the fallback when they do not load).
    StartGame([](auto& screens) {
        screens.client->entriesToTake = 3;
        screens.mainBoard->neighbourRoot = {};
    });
    game::Leaderboard& board = *screens.mainBoard;
    OpenAndLoad(board);

    const auto rows = ShownRows(board);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_EQ(row.find(" ME "), std::string::npos) << row;
    ASSERT_TRUE(board.playerEntry->gameObject().activeSelf());
    EXPECT_EQ(board.playerEntry->number->text, "5");
    EXPECT_EQ(board.playerEntry->playerName->text, "ME");
    EXPECT_EQ(board.playerEntry->score->text, "250");
    EXPECT_EQ(board.mRank, 4);
}

TEST_F(LeaderboardScreenTest, BelowTheTopRowsThePlayerShowsBetweenTheirNeighbours) {
    const std::string gus = OtherPlayer("gus", 1000);
    OtherPlayer("hal", 900);
    const std::string ivy = OtherPlayer("ivy", 800);
    const std::string joe = OtherPlayer("joe", 700);
    SignInMe("kit");
    Await(me->boards.AddPlayerScoreAsync(k_MainBoard, 250));
    const std::string lea = OtherPlayer("lea", 100);
    OtherPlayer("max", 50);
    struct Case {
        const char* what;
        int listed;  // the top rows the screen shows
        std::vector<std::string> neighbours;
    };
    const std::vector<Case> cases{
        // Rows left out above and below are marked.
        {"well below", 2, {"\u2026", "4 " + joe + " 700", "5 ME 250", "6 " + lea + " 100", "\u2026"}},
        // The row above is the list's last: it is not shown twice and nothing is left out.
        {"just outside", 4, {"5 ME 250", "6 " + lea + " 100", "\u2026"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartGame([&](auto& screens) { screens.client->entriesToTake = c.listed; });
        game::Leaderboard& board = *screens.mainBoard;
        OpenAndLoad(board);
        EXPECT_EQ(ShownRows(board).size(), static_cast<size_t>(c.listed));
        EXPECT_EQ(ShownNeighbours(board), c.neighbours);
        EXPECT_FALSE(board.playerEntry->gameObject().activeSelf()) << "the player's place shown twice";
    }

    // In the list: no neighbours under it.
    StartGame();
    OpenAndLoad(*screens.mainBoard);
    EXPECT_TRUE(screens.mainBoard->isAvailable);
    EXPECT_TRUE(ShownNeighbours(*screens.mainBoard).empty());
    EXPECT_EQ(ShownRows(*screens.mainBoard)[0], "1 " + gus + " 1000");
    EXPECT_EQ(ShownRows(*screens.mainBoard)[2], "3 " + ivy + " 800");
}

TEST(LeaderboardPositionText, GroupsThousands) {
    const std::vector<std::pair<int, std::string>> cases{
        {1, "1"}, {999, "999"}, {1000, "1,000"}, {1205, "1,205"}, {100000, "100,000"}, {1234567, "1,234,567"}};
    for (const auto& [position, text] : cases) EXPECT_EQ(game::Leaderboard::PositionText(position), text);
}

TEST_F(LeaderboardScreenTest, AWeeklyBoardEmptiedSinceTheLastLookShowsTheNewWeek) {
    OtherPlayer("luz", 0, 300);
    SignInMe("moe");
    StartGame();
    game::LeaderboardManager& client = Client();
    client.boardsScore.WeekBoardScore = 700.0;
    Drive(client.UpdateWeeklyBoardScore());
    game::Leaderboard& weekly = *screens.weeklyBoard;
    OpenAndLoad(weekly);
    EXPECT_EQ(ShownRows(weekly).front(), "1 ME 700");

    ResetBoard(k_WeeklyBoard);
    OpenAndLoad(weekly);
    // Only the player's fresh zero entry stands on the new week's board.
    EXPECT_EQ(ShownRows(weekly), (std::vector<std::string>{"1 ME 0"}));
    EXPECT_DOUBLE_EQ(client.boardsScore.WeekBoardScore.Get(), 0.0);

    // The next run, lower than last week's best, counts on the new week's board.
    client.boardsScore.WeekBoardScore = 90.0;
    Drive(client.UpdateWeeklyBoardScore());
    client.isMainDataLoaded = false;  // as a run that raised the values leaves it
    OpenAndLoad(weekly);
    EXPECT_EQ(ShownRows(weekly), (std::vector<std::string>{"1 ME 90"}));
}

TEST_F(LeaderboardScreenTest, WithoutAnEntryOnTheBoardTheOpeningMakesOneAndStopsUntilTheNext) {
    OtherPlayer("ned", 10, 10, 10);
    SignInMe("ozzy", /*named=*/false);
    Await(me->auth.UpdatePlayerNameAsync("ozzy"));  // named at the service, not in this profile yet
    StartGame();
    game::Leaderboard& board = *screens.mainBoard;
    Drive(board.Load());
    EXPECT_TRUE(IsLoading(board));
    EXPECT_EQ(board.loadingText->text, "Loading...");
    // The reset checks made zero entries with the contact details the profile holds now.
    auto weekly = OwnEntry(*me, k_WeeklyBoard);
    ASSERT_TRUE(weekly);
    EXPECT_EQ(nlohmann::json::parse(weekly->metadata)["Email"], "ozzy@example.com");
    ASSERT_TRUE(OwnEntry(*me, k_MainBoard));
    OpenAndLoad(board);
    EXPECT_EQ(ShownRows(board).size(), 2u);
}

TEST_F(LeaderboardScreenTest, WithoutANetworkTheScreenSaysSoAndShowsNoRows) {
    SignInMe("pax");
    StartGame();
    game::Leaderboard& board = *screens.mainBoard;
    OpenAndLoad(board);
    ASSERT_EQ(ShownRows(board).size(), 1u);
    engine::Device::Instance().Network().SetOverride(false);
    Drive(board.Load());
    EXPECT_TRUE(IsLoading(board));
    EXPECT_EQ(board.loadingText->text, "No Internet!!!");
    EXPECT_TRUE(ShownRows(board).empty());
}

TEST_F(LeaderboardScreenTest, EachTabOpensItsBoardAndHighlightsItself) {
    OtherPlayer("quin", 5, 50, 500);
    SignInMe("ray");
    StartGame();
    auto alpha = [&](const char* tab) { return game->Get<engine::Image>(std::string("LeaderboardCanvas/Boards/Tabs/") + tab)->color.a; };
    // Opened first on the weekly board, the screen highlights the weekly tab.
    screens.OpenBoard(LeaderboardType::Weekly);
    game->Frames(2);
    EXPECT_EQ(alpha("WeeklyTab"), 1.0f);
    EXPECT_EQ(alpha("MainTab"), 0.5f);
    screens.CloseBoards();
    screens.OpenBoards();
    game->Frames(1);
    EXPECT_EQ(alpha("MainTab"), 1.0f);
    EXPECT_EQ(alpha("WeeklyTab"), 0.5f);

    ASSERT_TRUE(game->ClickButton("LeaderboardCanvas/Boards/Tabs/DiamondTab"));
    EXPECT_EQ(alpha("DiamondTab"), 1.0f);
    EXPECT_EQ(alpha("MainTab"), 0.5f);
    EXPECT_EQ(alpha("WeeklyTab"), 0.5f);
    EXPECT_FALSE(screens.mainBoard->gameObject().activeSelf());
    EXPECT_FALSE(screens.weeklyBoard->gameObject().activeSelf());
    ASSERT_TRUE(RunUntil([&] { return !IsLoading(*screens.diamondBoard); }));
    EXPECT_EQ(ShownRows(*screens.diamondBoard).front().substr(0, 2), "1 ");
    EXPECT_NE(ShownRows(*screens.diamondBoard).front().find(" 500"), std::string::npos);

    ASSERT_TRUE(game->ClickButton("LeaderboardCanvas/Boards/Close"));
    EXPECT_FALSE(screens.boardScreen->activeSelf());
}

// Two players who typed the same name, on one server: each sees both on all three boards,
// best first, and exactly one row reads "ME".
TEST_F(LeaderboardScreenTest, TwoPlayersWithTheSameTypedNameSeeEachOtherOnTheThreeBoards) {
    struct Run {
        double main, weekly, diamonds;
    };
    const Run first{300, 300, 40};
    const Run second{500, 100, 60};
    std::vector<std::string> stored;
    for (const Run& run : {first, second}) {
        SignInMe("sam");
        stored.push_back(myName);
        StartGame();
        game::LeaderboardManager& client = Client();
        Drive(client.InitializatingLeaderBoard());
        client.boardsScore.MainBoardScore = run.main;
        client.boardsScore.WeekBoardScore = run.weekly;
        client.boardsScore.DiamondBoardScore = run.diamonds;
        Drive(client.UpdateMainBoardScore());
        Drive(client.UpdateWeeklyBoardScore());
        Drive(client.UpdateDiamondBoardScore());
    }
    ASSERT_NE(stored[0], stored[1]);

    // The second player's game is still up; then the first player's comes back.
    auto check = [&](size_t self) {
        const size_t other = 1 - self;
        struct Expected {
            game::Leaderboard* board;
            bool firstLeads;
        };
        for (auto [board, firstLeads] : {Expected{screens.mainBoard.Get(), false}, Expected{screens.weeklyBoard.Get(), true},
                                         Expected{screens.diamondBoard.Get(), false}}) {
            SCOPED_TRACE(static_cast<int>(board->leaderboardType));
            screens.client->isMainDataLoaded = false;
            OpenAndLoad(*board);
            const auto rows = ShownRows(*board);
            ASSERT_EQ(rows.size(), 2u);
            const bool selfLeads = (self == 0) == firstLeads;
            const std::string& top = rows[0];
            const std::string& bottom = rows[1];
            EXPECT_EQ((selfLeads ? top : bottom).find("ME"), 2u);
            EXPECT_NE((selfLeads ? bottom : top).find(stored[other]), std::string::npos);
            EXPECT_EQ(top.substr(0, 2), "1 ");
            EXPECT_EQ(bottom.substr(0, 2), "2 ");
        }
    };
    check(1);

    game.reset();
    game::PlayerData::SignOut();
    me = phones[0].get();
    myName = stored[0];
    game::PlayerData::UseCloudSave(std::make_shared<game::PlatformCloudSave>(me->cloud, me->services));
    engine::WaitFor(game::PlayerData::Create());
    game::PlayerData::instance()->gameData.previousName = myName;
    game::PlayerData::instance()->gameData.inputNameDone = true;
    StartGame();
    check(0);
}

TEST_F(LeaderboardScreenTest, TheSmallBoardShowsTheTopThreeAndTheOwnPlaceUnderThem) {
    for (const char* name : {"tam", "uma", "val"}) OtherPlayer(name, 700);
    SignInMe("wes");
    Await(me->boards.AddPlayerScoreAsync(k_MainBoard, 40));
    StartGame();
    screens.OpenMiniBoard();
    EXPECT_TRUE(screens.miniBoard->gameObject().activeInHierarchy());
    ASSERT_TRUE(RunUntil([&] { return !IsLoading(*screens.miniBoard); }));
    EXPECT_EQ(ShownRows(*screens.miniBoard).size(), 3u);
    // Last on the board, right under the three: the own row and nothing after it.
    EXPECT_EQ(ShownNeighbours(*screens.miniBoard), (std::vector<std::string>{"4 ME 40"}));
    EXPECT_FALSE(screens.miniBoard->playerEntry->gameObject().activeSelf());
}

TEST(MiniLeaderboardEvent, CarriesTheStoredNameAndScore) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* score;
        std::string expectedName;
        int expectedScore;
    };
    for (const Case& c : {Case{nullptr, nullptr, "AAA", 0}, Case{"Zed", "42", "Zed", 42},
                          Case{"Zed", "forty", "Zed", 0}}) {
        engine::Device::Instance().Configure(folder.Path());
        auto& settings = engine::Device::Instance().Settings();
        settings.DeleteAll();
        if (c.name) settings.SetString("PlayerName", c.name);
        if (c.score) settings.SetString("Score", c.score);
        engine::HeadlessGame game;
        std::string name;
        int score = -1;
        game.SetBuildList({{"Main", [&](engine::Scene& scene) {
                                auto& mini = scene.world().CreateObject("Mini").AddComponent<game::MiniLeaderboard>();
                                mini.MiniboardEvent.AddListener([&](std::string n, int s) {
                                    name = n;
                                    score = s;
                                });
                            }}});
        ASSERT_TRUE(game.LoadScene("Main"));
        game.Frames(1);
        EXPECT_EQ(name, c.expectedName);
        EXPECT_EQ(score, c.expectedScore);
    }
    engine::Device::Instance().Shutdown();
}
