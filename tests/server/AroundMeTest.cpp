// The rows around a player, read in one request, against the real server: wherever the player
// stands (first, last, alone, among equal scores), the window is exactly the slice of the
// board's own page around them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "protocol/Routes.h"
#include "tests/support/RawApi.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

namespace {

const std::string k_Board = "Tarnwick";

// The id is the one the server gives in its answer to the post, not the username, because the rows
// of a board are compared by it.
struct Player {
    std::string token;
    std::string id;
};

// Each test gets its own server and so starts with an empty board. The server must be declared
// before the api, whose initializer asks it for the url: members are set up in the order of their
// declaration.
struct AroundMeTest : ::testing::Test {
    TestServer server;
    RawApi api{server.url()};

    // Signs up a new account and posts one score with it. The check is an EXPECT because gtest's
    // ASSERT macros return without a value and cannot be used in a function that has a result.
    Player Post(const std::string& username, double score) {
        Player player;
        player.token = api.SignUp(username);
        auto posted = api.Call("POST", protocol::routes::LeaderboardScores(k_Board),
                               json{{"score", score}}.dump(), player.token);
        EXPECT_EQ(posted.status, 200) << posted.body;
        player.id = posted.json.value("playerId", "");
        return player;
    }
    // "around" counts the rows on each side, so an answer has at most 2 * around + 1 rows, and 0
    // asks for the player's own row alone.
    RawAnswer Around(const Player& player, int around, const std::string& tier = "normal") {
        return api.Call("GET",
                        protocol::routes::LeaderboardTierAroundMe(k_Board, tier) + "?around=" + std::to_string(around),
                        "", player.token);
    }
    // The board as its plain page sees it: player ids, best first.
    std::vector<std::string> Board(const Player& reader) {
        // One page of 100 rows holds the whole board here; with more players than that the list
        // would be cut off and no longer serve as the reference.
        auto page = api.Call("GET", protocol::routes::LeaderboardTierScores(k_Board, "normal") + "?limit=100", "",
                             reader.token);
        std::vector<std::string> ids;
        for (const auto& row : page.json["results"]) ids.push_back(row["playerId"]);
        return ids;
    }
};

std::vector<std::string> Ids(const json& page) {
    std::vector<std::string> ids;
    for (const auto& row : page["results"]) ids.push_back(row["playerId"]);
    return ids;
}

}  // namespace

TEST_F(AroundMeTest, EachPlayersWindowIsTheSliceOfTheBoardAroundThem) {
    // Three equal scores in the middle and two at the bottom: ties go to the earlier post, so
    // the window must follow the page's order rather than count higher scores.
    const std::vector<double> scores{40, 50, 40, 30, 40, 20, 10, 20};
    // Best first, with ties in the order of posting, this gives runners 1, 0, 2, 4, 3, 5, 7, 6.
    std::vector<Player> players;
    for (size_t i = 0; i < scores.size(); ++i) {
        players.push_back(Post("runner" + std::to_string(i), scores[i]));
        // Moves the server's clock between posts, so equal scores have different times and the
        // order of ties is settled.
        server.Advance(std::chrono::milliseconds(5));
    }
    const std::vector<std::string> board = Board(players[0]);
    ASSERT_EQ(board.size(), scores.size());

    for (int around : {0, 2}) {
        for (const Player& player : players) {
            // The rank is the position in the board's own page, counted from 0.
            const int rank = static_cast<int>(std::find(board.begin(), board.end(), player.id) - board.begin());
            SCOPED_TRACE("rank " + std::to_string(rank) + ", around " + std::to_string(around));
            auto answer = Around(player, around);
            ASSERT_EQ(answer.status, 200) << answer.body;
            // The window is cut at the ends of the board, not shifted to keep its size. Among
            // eight players with around = 2, rank 0 gets rows 0 to 2, rank 3 rows 1 to 5, and rank
            // 7 rows 5 to 7.
            const int first = std::max(0, rank - around);
            const int last = std::min<int>(static_cast<int>(board.size()) - 1, rank + around);
            EXPECT_EQ(Ids(answer.json), std::vector<std::string>(board.begin() + first, board.begin() + last + 1));
            // The offset is the rank of the first row sent, and the total counts the whole board
            // rather than the window.
            EXPECT_EQ(answer.json["offset"], first);
            EXPECT_EQ(answer.json["total"], board.size());
            // Every row carries its own rank, the player's own the one their entry reports.
            for (size_t i = 0; i < answer.json["results"].size(); ++i) {
                const json& row = answer.json["results"][i];
                // Ranks go up by one from row to row even among equal scores, so tied players do
                // not share a rank.
                EXPECT_EQ(row["rank"], first + static_cast<int>(i));
                EXPECT_FALSE(row.contains("metadata")) << "other players' contact details leaked";
            }
            // The player's own entry is read through another route, which must agree with the
            // window about the rank.
            auto own = api.Call("GET", protocol::routes::LeaderboardOwnScore(k_Board), "", player.token);
            EXPECT_EQ(own.json["rank"], rank);
        }
    }
}

TEST_F(AroundMeTest, APlayerAloneGetsTheirOwnRowOnly) {
    Player alone = Post("loner", 12);
    // Asks for five rows on each side where there are none: both ends are cut back to row 0.
    auto answer = Around(alone, 5);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(Ids(answer.json), std::vector<std::string>{alone.id});
    EXPECT_EQ(answer.json["offset"], 0);
    EXPECT_EQ(answer.json["total"], 1);
}

TEST_F(AroundMeTest, RequestsItCannotAnswerAreRefusedByName) {
    Player posted = Post("poster", 5);
    // Signed in but without a post, so there is no place on the board to put a window around.
    std::string unposted = api.SignUp("silent");
    struct Case {
        const char* what;
        std::string target;
        std::string token;
        int status;
        const char* code;
    };
    const std::string tier = protocol::routes::LeaderboardTierAroundMe(k_Board, "normal");
    // The status alone would not tell an absent entry from an unknown tier or board, as all three
    // are 404, so the code is compared too. A null code means that only the status is checked.
    const std::vector<Case> cases{
        {"no entry yet", tier + "?around=2", unposted, 404, "entry_not_found"},
        {"too many rows", tier + "?around=500", posted.token, 400, "invalid_request"},
        {"negative", tier + "?around=-1", posted.token, 400, "invalid_request"},
        {"not a number", tier + "?around=two", posted.token, 400, "invalid_request"},
        {"unknown tier", protocol::routes::LeaderboardTierAroundMe(k_Board, "gold"), posted.token, 404, "unknown_tier"},
        {"unknown board", protocol::routes::LeaderboardAroundMe("Nope"), posted.token, 404, "unknown_leaderboard"},
        {"signed out", tier, "", 401, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = api.Call("GET", c.target, "", c.token);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.code) {
            EXPECT_EQ(answer.json.value("code", ""), c.code);
        }
    }
    // The whole board's variant answers like the tier's.
    auto whole = api.Call("GET", protocol::routes::LeaderboardAroundMe(k_Board) + "?around=1", "", posted.token);
    ASSERT_EQ(whole.status, 200) << whole.body;
    // One row despite around=1, because the second account never posted and is not on the board.
    EXPECT_EQ(Ids(whole.json), std::vector<std::string>{posted.id});
}
