// The leaderboard client against a real server: posting with metadata, the own entry,
// pages of a tier and of a board, ordering and ties, keeping the best, resets, and the
// privacy of other players' metadata.

#include <gtest/gtest.h>

#include <map>

#include "tests/support/TestDevice.h"

using namespace tarnwick_test;

namespace {
// These names must match boards the server knows. A name it does not know, such as No_Such_Board,
// gets an error.
const std::string k_Main = "Tarnwick";
const std::string k_Weekly = "Weekly_Leaderboard";
const std::string k_Diamonds = "Diamonds_Leaderboard";
}  // namespace

class LeaderboardsServiceTest : public ::testing::Test {
protected:
    // Signs up a new player on a device of its own, gives it a display name and records the name
    // the server returned. The vector holds pointers, so the returned reference stays valid when
    // later calls make the vector grow. A name can be used once per test, since a second sign-up
    // with it would be refused.
    TestDevice& Player(const std::string& name) {
        devices.push_back(std::make_unique<TestDevice>(server.url()));
        devices.back()->SignUp(name);
        shown[name] = Await(devices.back()->auth.UpdatePlayerNameAsync(name + "_shown"));
        return *devices.back();
    }

    // The server adds a tag to a chosen name, so tests cannot work out the full name themselves
    // and look it up here.
    std::map<std::string, std::string> shown;  // the display name each player got
    // Declared before the devices so that it outlives them: members are destroyed in reverse
    // order.
    TestServer server;
    std::vector<std::unique_ptr<TestDevice>> devices;
};

TEST_F(LeaderboardsServiceTest, OwnEntryCarriesEverythingIncludingMetadata) {
    TestDevice& ann = Player("ann");
    auto posted = Await(ann.boards.AddPlayerScoreAsync(k_Main, 1234.5, {{"Email", "ann@example.com"}, {"Instagram", "ann_runs"}}));
    EXPECT_EQ(posted.playerId, ann.auth.playerId());
    EXPECT_EQ(posted.playerName, shown["ann"]);
    // Ranks count from 0, so the sole entry on a board has rank 0.
    EXPECT_EQ(posted.rank, 0);
    EXPECT_DOUBLE_EQ(posted.score, 1234.5);
    EXPECT_EQ(posted.tier, "normal");
    EXPECT_EQ(posted.updatedTime.size(), 24u);  // 2024-05-06T07:08:09.123Z
    // Metadata arrives as JSON text. Comparing it parsed keeps the check independent of key order
    // and spacing.
    auto metadata = nlohmann::json::parse(posted.metadata);
    EXPECT_EQ(metadata, (nlohmann::json{{"Email", "ann@example.com"}, {"Instagram", "ann_runs"}}));

    auto own = Await(ann.boards.GetPlayerScoreAsync(k_Main));
    // Posting already returns the complete stored entry, so reading it back must give the same
    // fields, metadata included.
    EXPECT_EQ(own.ToJson(), posted.ToJson());
}

TEST_F(LeaderboardsServiceTest, NoEntryIsALeaderboardError) {
    TestDevice& bob = Player("bob");
    // Bob has an account and a session but has posted nothing, and a missing own entry is an error
    // and not an empty result.
    Failure failure = FailureOf(bob.boards.GetPlayerScoreAsync(k_Weekly));
    EXPECT_EQ(failure.kind, "leaderboard");
    EXPECT_EQ(failure.code, 404);
    Failure unknown = FailureOf(bob.boards.GetScoresByTierAsync("No_Such_Board", "normal"));
    EXPECT_EQ(unknown.kind, "leaderboard");
    EXPECT_NE(unknown.message.find("No_Such_Board"), std::string::npos);
}

TEST_F(LeaderboardsServiceTest, PagesAreBestFirstWithTiesToTheEarlierPostAndNoMetadata) {
    TestDevice& a = Player("alpha");
    TestDevice& b = Player("bravo");
    TestDevice& c = Player("charlie");
    TestDevice& d = Player("delta");
    // The scores 50, 80, 80 and 10 are posted out of rank order, so the page cannot be right
    // merely by following the order of posting.
    Await(a.boards.AddPlayerScoreAsync(k_Main, 50, {{"Email", "a@example.com"}}));
    Await(b.boards.AddPlayerScoreAsync(k_Main, 80, {{"Email", "b@example.com"}}));
    // Ties go to the earlier post and times are kept in milliseconds. Without the pause the two
    // scores of 80 could get the same time, and their order would not be settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Await(c.boards.AddPlayerScoreAsync(k_Main, 80, {{"Email", "c@example.com"}}));
    Await(d.boards.AddPlayerScoreAsync(k_Main, 10));

    auto page = Await(d.boards.GetScoresByTierAsync(k_Main, "normal", 0, 100));
    EXPECT_EQ(page.total, 4);
    ASSERT_EQ(page.results.size(), 4u);
    std::vector<std::string> order;
    for (size_t i = 0; i < page.results.size(); ++i) {
        order.push_back(page.results[i].playerName);
        EXPECT_EQ(page.results[i].rank, static_cast<int>(i));
        EXPECT_TRUE(page.results[i].metadata.empty());  // contact details stay private
    }
    EXPECT_EQ(order, (std::vector<std::string>{shown["bravo"], shown["charlie"], shown["alpha"], shown["delta"]}));
    // Charlie shares the score 80 with bravo but posted later, so the tie does not share a rank:
    // bravo has 0 and charlie has 1.
    EXPECT_EQ(Await(c.boards.GetPlayerScoreAsync(k_Main)).rank, 1);

    // Offset 2 skips bravo and charlie, and limit 1 leaves alpha. Its rank stays 2, the place on
    // the board and not the place within the page.
    auto second = Await(a.boards.GetScoresByTierAsync(k_Main, "normal", 2, 1));
    ASSERT_EQ(second.results.size(), 1u);
    EXPECT_EQ(second.results[0].playerName, shown["alpha"]);
    EXPECT_EQ(second.results[0].rank, 2);

    auto untiered = Await(a.boards.GetScoresAsync(k_Main, 0, 50));
    ASSERT_EQ(untiered.results.size(), 4u);
    EXPECT_EQ(untiered.results[0].playerName, shown["bravo"]);
    // The untiered page hides metadata as well, even from alpha, whose own entry is on it.
    for (const auto& entry : untiered.results) EXPECT_TRUE(entry.metadata.empty());
}

TEST_F(LeaderboardsServiceTest, BoardsKeepTheBestScoreButTheLatestContactDetails) {
    TestDevice& p = Player("keeper");
    for (const auto& board : {k_Main, k_Weekly, k_Diamonds}) {
        Await(p.boards.AddPlayerScoreAsync(board, 300, {{"Email", "old@example.com"}}));
        // The lower score of 120 leaves 300 in place, while the new address replaces the old one.
        // The call returns the entry as it is now kept, not the values just posted, and 301 then
        // raises the score.
        auto after = Await(p.boards.AddPlayerScoreAsync(board, 120, {{"Email", "new@example.com"}}));
        EXPECT_DOUBLE_EQ(after.score, 300) << board;
        EXPECT_EQ(nlohmann::json::parse(after.metadata)["Email"], "new@example.com");
        EXPECT_DOUBLE_EQ(Await(p.boards.AddPlayerScoreAsync(board, 301)).score, 301);
    }
}

TEST_F(LeaderboardsServiceTest, EmptyBoardGivesAnEmptyPage) {
    TestDevice& p = Player("lonely");
    // An empty page is a normal answer, unlike a missing own entry, which fails with 404.
    auto page = Await(p.boards.GetScoresByTierAsync(k_Diamonds, "normal", 0, 100));
    EXPECT_EQ(page.total, 0);
    EXPECT_TRUE(page.results.empty());
}

TEST_F(LeaderboardsServiceTest, BadPageRequestsAndScoresAreLeaderboardErrors) {
    TestDevice& p = Player("asker");
    // A limit of 100 is accepted in other tests, so 101 is the first value over the bound. A page
    // range that is out of bounds gives 400, while an unknown tier gives 404.
    EXPECT_EQ(FailureOf(p.boards.GetScoresByTierAsync(k_Main, "normal", 0, 101)).code, 400);
    EXPECT_EQ(FailureOf(p.boards.GetScoresByTierAsync(k_Main, "normal", -1, 10)).code, 400);
    EXPECT_EQ(FailureOf(p.boards.GetScoresByTierAsync(k_Main, "gold", 0, 10)).code, 404);
    // The score itself is acceptable, but the 300 character value is not, and the whole post is
    // refused with it.
    Failure metadata = FailureOf(p.boards.AddPlayerScoreAsync(k_Main, 1, {{"Email", std::string(300, 'e')}}));
    EXPECT_EQ(metadata.kind, "leaderboard");
    EXPECT_EQ(metadata.code, 400);
    EXPECT_EQ(FailureOf(p.boards.GetPlayerScoreAsync(k_Main)).code, 404);  // nothing was stored
}

TEST_F(LeaderboardsServiceTest, TheWeeklyBoardEmptiesOnMondayAndTheOthersDoNot) {
    TestDevice& p = Player("weekly");
    // The same score goes to all three boards, so any difference after the jump comes from their
    // reset schedules.
    for (const auto& board : {k_Main, k_Weekly, k_Diamonds}) Await(p.boards.AddPlayerScoreAsync(board, 999));

    // Forward to the next Monday, 00:00 UTC.
    std::int64_t now = server.Now();
    std::int64_t next = server::ResetSchedule::NextPeriodStart(server::ResetSchedule::Kind::Weekly, now);
    // Moves the server's clock to one second past the boundary. With 5000 ms left in the week, for
    // example, it advances by 6000 ms. The player's session has to outlast a jump of up to a week,
    // as the calls below still use it.
    server.Advance(std::chrono::milliseconds(next - now + 1000));

    // The reset is checked from both sides: the player's own entry is gone, and the page counts no
    // entries at all.
    EXPECT_EQ(FailureOf(p.boards.GetPlayerScoreAsync(k_Weekly)).kind, "leaderboard");
    EXPECT_EQ(Await(p.boards.GetScoresByTierAsync(k_Weekly, "normal", 0, 100)).total, 0);
    EXPECT_DOUBLE_EQ(Await(p.boards.GetPlayerScoreAsync(k_Main)).score, 999);
    EXPECT_DOUBLE_EQ(Await(p.boards.GetPlayerScoreAsync(k_Diamonds)).score, 999);
    // A lower score counts again in the new week.
    EXPECT_DOUBLE_EQ(Await(p.boards.AddPlayerScoreAsync(k_Weekly, 10)).score, 10);
}
