// SqliteStorage on its own: ranking order and ties, keeping the best or the latest,
// period roll-over with its archive, all-or-nothing cloud saves, and reopening the file.

#include <gtest/gtest.h>

#include "server/storage/SqliteStorage.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using server::SqliteStorage;

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage = std::make_unique<SqliteStorage>(folder.Path() / "test.db", false, 4);
        for (const char* id : {"p1", "p2", "p3"}) {
            server::AccountRecord account{id, id, id, "hash", std::string("name-") + id, 0};
            ASSERT_TRUE(storage->CreateAccount(account));
        }
    }

    server::LeaderboardEntryRecord Post(const std::string& board, const std::string& player, double score,
                                        std::int64_t now, bool keepBest = true, bool descending = true) {
        server::ScoreSubmission post;
        post.boardId = board;
        post.playerId = player;
        post.tier = "normal";
        post.score = score;
        post.descending = descending;
        post.keepBest = keepBest;
        post.metadataJson = "{}";
        post.now = now;
        return storage->SubmitScore(post);
    }

    std::vector<std::string> Order(const std::string& board) {
        std::vector<std::string> order;
        for (const auto& entry : storage->ListEntries(board, std::string("normal"), 0, 100)) order.push_back(entry.playerId);
        return order;
    }

    TempFolder folder;
    std::unique_ptr<SqliteStorage> storage;
};

TEST_F(StorageTest, UsernamesAreUniqueAndAccountsReadBack) {
    server::AccountRecord again{"p9", "P1", "p1", "hash", "x", 0};
    const engine::Result<void> taken = storage->CreateAccount(again);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), server::Storage::k_UsernameTaken);
    EXPECT_FALSE(storage->FindAccountById("p9")) << "nothing of the refused account was kept";
    auto found = storage->FindAccountByUsername("p2");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->displayName, "name-p2");
    EXPECT_FALSE(storage->FindAccountById("nobody"));
}

TEST_F(StorageTest, RanksFollowScoreThenEarlierUpdate) {
    Post("b", "p1", 10, 100);
    Post("b", "p2", 20, 200);
    Post("b", "p3", 20, 150);  // same score, earlier
    EXPECT_EQ(Order("b"), (std::vector<std::string>{"p3", "p2", "p1"}));
    EXPECT_EQ(storage->FindEntry("b", "p2")->rank, 1);
    EXPECT_EQ(storage->FindEntry("b", "p1")->rank, 2);
    EXPECT_EQ(storage->CountEntries("b", std::nullopt), 3);
}

TEST_F(StorageTest, AscendingBoardsRankLowFirst) {
    Post("race", "p1", 30.5, 1, true, false);
    Post("race", "p2", 12.25, 2, true, false);
    EXPECT_EQ(Order("race"), (std::vector<std::string>{"p2", "p1"}));
    EXPECT_DOUBLE_EQ(Post("race", "p2", 40, 3, true, false).score, 12.25);  // worse is not kept
}

TEST_F(StorageTest, KeepBestKeepsScoreAndTimeWhileLatestReplaces) {
    Post("best", "p1", 50, 100);
    auto kept = Post("best", "p1", 40, 500);
    EXPECT_DOUBLE_EQ(kept.score, 50);
    EXPECT_EQ(kept.updatedAt, 100);
    Post("latest", "p1", 50, 100, false);
    EXPECT_DOUBLE_EQ(Post("latest", "p1", 40, 500, false).score, 40);
}

TEST_F(StorageTest, RollOverArchivesTheEndedPeriodOnce) {
    EXPECT_FALSE(storage->RollOverBoard("weekly", 1000));  // first sight: nothing to archive
    Post("weekly", "p1", 5, 1100);
    Post("weekly", "p2", 7, 1200);
    EXPECT_FALSE(storage->RollOverBoard("weekly", 1000));
    EXPECT_TRUE(storage->RollOverBoard("weekly", 2000));
    EXPECT_FALSE(storage->RollOverBoard("weekly", 2000));
    EXPECT_EQ(storage->CountEntries("weekly", std::nullopt), 0);
    auto counts = storage->ReadCounts({"weekly"});
    EXPECT_EQ(counts.boards[0].archivedEntries, 2);
    EXPECT_EQ(counts.boards[0].periodStart, 2000);
    // An operator's reset starts the period now; the schedule's older start changes nothing.
    Post("weekly", "p3", 1, 2100);
    EXPECT_EQ(storage->ResetBoard("weekly", 2500), 1);
    EXPECT_FALSE(storage->RollOverBoard("weekly", 2000));
    EXPECT_EQ(storage->ReadCounts({"weekly"}).boards[0].archivedEntries, 3);
}

TEST_F(StorageTest, CloudSavesAreAllOrNothingAndVersioned) {
    auto first = storage->SaveCloudItems("p1", {{"a", "1"}, {"b", "\"x\""}}, 10, 3);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.value()[0].version, 1);
    auto tooMany = storage->SaveCloudItems("p1", {{"a", "2"}, {"c", "3"}, {"d", "4"}}, 20, 3);
    ASSERT_FALSE(tooMany);
    EXPECT_EQ(tooMany.error(), server::Storage::k_TooManyItems);
    auto loaded = storage->LoadCloudItems("p1", {"a", "c", "d"});
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].valueJson, "1");  // the failed save changed nothing
    EXPECT_EQ(loaded[0].version, 1);
    EXPECT_EQ(storage->SaveCloudItems("p1", {{"a", "5"}}, 30, 3).value()[0].version, 2);
    EXPECT_TRUE(storage->LoadCloudItems("p2", {"a"}).empty());
}

TEST_F(StorageTest, EverythingIsThereAfterReopening) {
    ASSERT_TRUE(storage->SaveCloudItems("p1", {{"saveData", "\"kept\""}}, 10, 10));
    Post("b", "p1", 42, 10);
    storage->SaveDocument("permissionData", "{\"enableStore\":false}", 10);
    storage.reset();
    storage = std::make_unique<SqliteStorage>(folder.Path() / "test.db", false, 2);
    EXPECT_EQ(storage->LoadCloudItems("p1", {"saveData"})[0].valueJson, "\"kept\"");
    EXPECT_DOUBLE_EQ(storage->FindEntry("b", "p1")->score, 42);
    EXPECT_EQ(*storage->LoadDocument("permissionData"), "{\"enableStore\":false}");
}
