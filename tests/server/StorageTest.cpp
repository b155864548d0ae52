// Each store on its own, SQLite and PostgreSQL alike: ranking order and ties, keeping the
// best or the latest, period roll-over with its archive, all-or-nothing cloud saves, push
// queues, and reopening the database.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "server/storage/PostgresStorage.h"
#include <sqlite3.h>

#include "server/storage/SqliteStorage.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using server::SqliteStorage;

class StorageTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped()) return;
        if (GetParam() == Store::Postgres) database = std::make_unique<TestDatabase>();
        Reopen(4);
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

    // Closes the store and opens it again on the same records.
    void Reopen(unsigned connections = 2) {
        storage.reset();
        if (database)
            storage = std::make_unique<server::PostgresStorage>(database->url(), connections);
        else
            storage = std::make_unique<SqliteStorage>(folder.Path() / "test.db", false, connections);
    }

    TempFolder folder;
    std::unique_ptr<TestDatabase> database;  // the PostgreSQL half's schema
    std::unique_ptr<server::Storage> storage;
};

INSTANTIATE_TEST_SUITE_P(Stores, StorageTest, ::testing::Values(Store::Sqlite, Store::Postgres), StoreName);

TEST_P(StorageTest, UsernamesAreUniqueAndAccountsReadBack) {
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

TEST_P(StorageTest, ADisplayNameHeldByAnotherPlayerIsNotTakenButNamesFromBeforeStillRead) {
    EXPECT_TRUE(storage->UpdateDisplayNameIfFree("p1", "Sam#0042"));
    EXPECT_FALSE(storage->UpdateDisplayNameIfFree("p2", "Sam#0042"));
    EXPECT_EQ(storage->FindAccountById("p2")->displayName, "name-p2");
    EXPECT_TRUE(storage->UpdateDisplayNameIfFree("p1", "Sam#0042"));  // one's own name again
    EXPECT_TRUE(storage->UpdateDisplayNameIfFree("p2", "Sam#0043"));
    // Two players who share a name stored before names were unique keep it.
    storage->UpdateDisplayName("p1", "Old Name");
    storage->UpdateDisplayName("p3", "Old Name");
    EXPECT_EQ(storage->FindAccountById("p1")->displayName, "Old Name");
    EXPECT_EQ(storage->FindAccountById("p3")->displayName, "Old Name");
    Post("Tarnwick", "p1", 5, 1);
    Post("Tarnwick", "p3", 4, 2);
    for (const auto& entry : storage->ListEntries("Tarnwick", std::string("normal"), 0, 100))
        EXPECT_EQ(entry.playerName, "Old Name");
}

TEST_P(StorageTest, RanksFollowScoreThenEarlierUpdate) {
    Post("b", "p1", 10, 100);
    Post("b", "p2", 20, 200);
    Post("b", "p3", 20, 150);  // same score, earlier
    EXPECT_EQ(Order("b"), (std::vector<std::string>{"p3", "p2", "p1"}));
    EXPECT_EQ(storage->FindEntry("b", "p2")->rank, 1);
    EXPECT_EQ(storage->FindEntry("b", "p1")->rank, 2);
    EXPECT_EQ(storage->CountEntries("b", std::nullopt), 3);
}

TEST_P(StorageTest, AscendingBoardsRankLowFirst) {
    Post("race", "p1", 30.5, 1, true, false);
    Post("race", "p2", 12.25, 2, true, false);
    EXPECT_EQ(Order("race"), (std::vector<std::string>{"p2", "p1"}));
    EXPECT_DOUBLE_EQ(Post("race", "p2", 40, 3, true, false).score, 12.25);  // worse is not kept
}

TEST_P(StorageTest, KeepBestKeepsScoreAndTimeWhileLatestReplaces) {
    Post("best", "p1", 50, 100);
    auto kept = Post("best", "p1", 40, 500);
    EXPECT_DOUBLE_EQ(kept.score, 50);
    EXPECT_EQ(kept.updatedAt, 100);
    Post("latest", "p1", 50, 100, false);
    EXPECT_DOUBLE_EQ(Post("latest", "p1", 40, 500, false).score, 40);
}

TEST_P(StorageTest, RollOverArchivesTheEndedPeriodOnce) {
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

TEST_P(StorageTest, CloudSavesAreAllOrNothingAndVersioned) {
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

TEST_P(StorageTest, EverythingIsThereAfterReopening) {
    ASSERT_TRUE(storage->SaveCloudItems("p1", {{"saveData", "\"kept\""}}, 10, 10));
    Post("b", "p1", 42, 10);
    storage->SaveDocument("permissionData", "{\"enableStore\":false}", 10);
    Reopen();
    EXPECT_EQ(storage->LoadCloudItems("p1", {"saveData"})[0].valueJson, "\"kept\"");
    EXPECT_DOUBLE_EQ(storage->FindEntry("b", "p1")->score, 42);
    EXPECT_EQ(*storage->LoadDocument("permissionData"), "{\"enableStore\":false}");
}

TEST_P(StorageTest, ConditionalSavesWriteOnlyOverTheVersionTheyRead) {
    using server::CloudWrite;
    ASSERT_TRUE(storage->SaveCloudItems("p1", {CloudWrite{"a", "1", 0}}, 10, 10));  // 0: nothing stored yet
    auto again = storage->SaveCloudItems("p1", {CloudWrite{"a", "2", 0}}, 20, 10);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), server::Storage::k_VersionConflict);
    // A stale key refuses the whole save, the other keys included.
    auto stale = storage->SaveCloudItems("p1", {CloudWrite{"b", "3"}, CloudWrite{"a", "4", 7}}, 30, 10);
    EXPECT_FALSE(stale);
    EXPECT_TRUE(storage->LoadCloudItems("p1", {"b"}).empty());
    EXPECT_EQ(storage->SaveCloudItems("p1", {CloudWrite{"a", "5", 1}}, 40, 10).value()[0].version, 2);
    EXPECT_EQ(storage->LoadCloudItems("p1", {"a"})[0].valueJson, "5");
}

TEST_P(StorageTest, WritesArrivingTogetherShareCommitsAndKeepTheirOwnOutcome) {
    constexpr int k_Writers = 8, k_Each = 40;
    std::vector<std::thread> writers;
    std::atomic<int> refused{0};
    for (int w = 0; w < k_Writers; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < k_Each; ++i) {
                // Every writer also sends a save that must fail (over the item bound) amid the others.
                auto saved = storage->SaveCloudItems("p" + std::to_string(1 + w % 3),
                                                     {{"k" + std::to_string(w), std::to_string(i)}}, i, 100);
                auto overfull = storage->SaveCloudItems("p1", {{"x" + std::to_string(w), "0"}, {"y", "0"}}, i, 1);
                if (!saved || overfull) ++refused;
            }
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(refused, 0);
    for (int w = 0; w < k_Writers; ++w) {
        auto item = storage->LoadCloudItems("p" + std::to_string(1 + w % 3), {"k" + std::to_string(w)});
        ASSERT_EQ(item.size(), 1u);
        EXPECT_EQ(item[0].valueJson, std::to_string(k_Each - 1));
        EXPECT_EQ(item[0].version, k_Each);
    }
    EXPECT_TRUE(storage->LoadCloudItems("p1", {"y"}).empty());
    if (auto* sqlite = dynamic_cast<SqliteStorage*>(storage.get())) {
        const auto& group = sqlite->groupCommit();
        EXPECT_EQ(group.writes(), 2u * k_Writers * k_Each);
        EXPECT_LT(group.commits(), group.writes());
    }
}

TEST_P(StorageTest, AnalyticsTrimsByAgeThenBySize) {
    std::vector<server::AnalyticsEventRecord> batch;
    for (int i = 0; i < 100; ++i)
        batch.push_back(server::AnalyticsEventRecord{std::nullopt, "e" + std::to_string(i % 10), std::string(95, 'x'), i, 1000 + i});
    std::int64_t size = 0;
    for (const auto& event : batch) size += static_cast<std::int64_t>(event.name.size() + event.paramsJson.size());
    EXPECT_EQ(storage->AppendAnalyticsEvents(batch), size);
    EXPECT_EQ(storage->TrimAnalyticsEvents(1010, 0), 10);  // received before 1010
    EXPECT_EQ(storage->AnalyticsBytes(), size - 10 * 97);
    // 90 events of 97 bytes over a bound of 4850: the oldest go until 4365 (90%) is left.
    EXPECT_EQ(storage->TrimAnalyticsEvents(0, 4850), 45);
    EXPECT_EQ(storage->ReadCounts({}).analyticsEvents, 45);
    EXPECT_EQ(storage->AnalyticsBytes(), 45 * 97);
    EXPECT_EQ(storage->TrimAnalyticsEvents(0, 4850), 0);  // within the bound: nothing
    // The size is known again after reopening.
    Reopen();
    EXPECT_EQ(storage->AnalyticsBytes(), 45 * 97);
}

// Several servers on one database see Monday come at the same moment, and a player's two
// devices save over the same version through two of them: each store opened here stands for
// one server. One of them rolls the board over and one save wins; the others find it done.
TEST_P(StorageTest, ServersRacingOnOneDatabaseTakeTurns) {
    constexpr int k_Servers = 4;
    std::vector<std::unique_ptr<server::Storage>> servers;
    for (int i = 0; i < k_Servers; ++i) {
        if (database)
            servers.push_back(std::make_unique<server::PostgresStorage>(database->url(), 2));
        else
            servers.push_back(std::make_unique<SqliteStorage>(folder.Path() / "test.db", false, 2));
    }
    EXPECT_FALSE(storage->RollOverBoard("weekly", 1000));
    for (const char* player : {"p1", "p2", "p3"}) Post("weekly", player, 5, 1100);
    ASSERT_TRUE(storage->SaveCloudItems("p1", {{"saveData", "0"}}, 1, 10));

    for (int round = 1; round <= 10; ++round) {
        std::atomic<int> rolled{0}, won{0};
        std::vector<std::thread> racers;
        for (auto& other : servers) {
            racers.emplace_back([&, store = other.get()] {
                if (store->RollOverBoard("weekly", 1000 + 1000 * round)) ++rolled;
                if (store->SaveCloudItems("p1", {server::CloudWrite{"saveData", "1", round}}, 2, 10)) ++won;
            });
        }
        for (auto& racer : racers) racer.join();
        EXPECT_EQ(rolled, 1) << "round " << round;
        EXPECT_EQ(won, 1) << "round " << round;
        Post("weekly", "p1", round, 1100 + 1000 * round);  // one entry for the next week's archive
    }
    EXPECT_EQ(storage->ReadCounts({"weekly"}).boards[0].archivedEntries, 3 + 9);
    EXPECT_EQ(storage->LoadCloudItems("p1", {"saveData"})[0].version, 11);
}

// Servers started together on a new database: the first applies the schema while the
// others wait, and each finds it complete. A database a newer server has migrated is
// refused rather than written in a form this build does not know.
TEST_P(StorageTest, SchemaStepsApplyOnceAndANewerSchemaIsRefused) {
    storage.reset();
    std::unique_ptr<TestDatabase> fresh;
    if (database) fresh = std::make_unique<TestDatabase>();
    TempFolder otherFolder;
    std::atomic<int> opened{0};
    std::vector<std::thread> starting;
    for (int i = 0; i < 8; ++i) {
        starting.emplace_back([&] {
            std::unique_ptr<server::Storage> store;
            if (fresh)
                store = std::make_unique<server::PostgresStorage>(fresh->url(), 1);
            else
                store = std::make_unique<SqliteStorage>(otherFolder.Path() / "new.db", false, 1);
            if (store->CountEntries("b", std::nullopt) == 0) ++opened;
        });
    }
    for (auto& start : starting) start.join();
    EXPECT_EQ(opened, 8);

    if (fresh) {
        EXPECT_EQ(fresh->Query("SELECT COUNT(*) FROM schema_migrations"),
                  std::to_string(server::PostgresStorage::LatestSchemaVersion()));
        fresh->Query("INSERT INTO schema_migrations(version, applied_at) VALUES(999, 0) RETURNING version");
        EXPECT_THROW(server::PostgresStorage(fresh->url(), 1), server::StorageError);
    } else {
        {
            server::SqliteConnection raw(otherFolder.Path() / "new.db", false);
            raw.Execute("PRAGMA user_version = 999");
        }
        EXPECT_THROW(SqliteStorage(otherFolder.Path() / "new.db", false, 1), server::StorageError);
    }
}

// A player's rank is the place of their row in the board's own order, whatever the scores
// (far apart, tied, negative on a low-first board), after entries move up and down, and
// after a period ends and the board fills again.
TEST_P(StorageTest, EveryRankIsThePlaceInTheBoardsOrder) {
    constexpr int k_Players = 60;
    for (int i = 0; i < k_Players; ++i)
        ASSERT_TRUE(storage->CreateAccount({"r" + std::to_string(i), "r" + std::to_string(i), "r" + std::to_string(i),
                                            "hash", "n", 0}));
    const double scores[] = {0, 0.25, 1, 1, 2, 3, 7.5, 63, 64, 65, 1000, 1000, 99999.5, 1e6, 3e9, -1, -2.5, -1000};
    auto check = [&](const std::string& board) {
        const auto page = storage->ListEntries(board, std::string("normal"), 0, 100);
        for (size_t place = 0; place < page.size(); ++place) {
            ASSERT_EQ(storage->FindEntry(board, page[place].playerId)->rank, static_cast<std::int64_t>(place))
                << board << " " << page[place].playerId << " at " << page[place].score;
            // The rows around a player are the page's rows next to theirs, with the page's ranks.
            const auto around = storage->ListEntriesAround(board, std::string("normal"), page[place].playerId, 2);
            const size_t first = place >= 2 ? place - 2 : 0;
            const size_t last = std::min(page.size(), place + 3);
            ASSERT_EQ(around.size(), last - first) << board << " around " << page[place].playerId;
            for (size_t i = 0; i < around.size(); ++i) {
                EXPECT_EQ(around[i].playerId, page[first + i].playerId) << board << " around place " << place;
                EXPECT_EQ(around[i].rank, static_cast<std::int64_t>(first + i));
            }
        }
    };
    std::uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (bool descending : {true, false}) {
        const std::string board = descending ? "high" : "low";
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < k_Players; ++i) {
                server::ScoreSubmission post{board, "r" + std::to_string(i), "normal",
                                             scores[next() % std::size(scores)], descending, round % 2 == 1, "{}",
                                             static_cast<server::TimeMs>(next() % 5), ""};
                storage->SubmitScore(post);
            }
            check(board);
        }
        storage->ResetBoard(board, 100);
        EXPECT_EQ(storage->CountEntries(board, std::nullopt), 0);
        for (int i = 0; i < k_Players; i += 3) Post(board, "r" + std::to_string(i), scores[i % std::size(scores)], i, true,
                                                    descending);
        check(board);
    }
}

TEST_P(StorageTest, AVerificationMarkGoesWithTheScoreItWasGivenFor) {
    auto post = [&](double score, const char* mark, std::int64_t now) {
        server::ScoreSubmission submission;
        submission.boardId = "b";
        submission.playerId = "p1";
        submission.tier = "normal";
        submission.score = score;
        submission.metadataJson = "{}";
        submission.now = now;
        submission.verification = mark;
        return storage->SubmitScore(submission);
    };
    EXPECT_EQ(post(100, "verified", 1).verification, "verified");
    // A lower post leaves the best and its mark.
    EXPECT_EQ(post(50, "unverified", 2).verification, "verified");
    EXPECT_EQ(post(200, "unverified", 3).verification, "unverified");
    EXPECT_EQ(storage->ListEntries("b", std::string("normal"), 0, 10).front().verification, "unverified");
    EXPECT_EQ(storage->ListEntriesAround("b", std::nullopt, "p1", 1).front().verification, "unverified");
}

TEST_P(StorageTest, PendingScoresOutliveAReopenOldestFirst) {
    server::PendingScoreRecord pending;
    pending.submission.boardId = "b";
    pending.submission.playerId = "p2";
    pending.submission.tier = "normal";
    pending.submission.score = 12.5;
    pending.submission.descending = false;
    pending.submission.metadataJson = R"({"Email":"x@example.com"})";
    pending.submission.now = 77;
    pending.runLog = "VFdSTA==";
    const std::int64_t first = storage->AddPendingScore(pending);
    pending.submission.playerId = "p3";
    const std::int64_t second = storage->AddPendingScore(pending);
    const std::int64_t third = storage->AddPendingScore(pending);
    storage->DeletePendingScore(second);
    Reopen();
    auto left = storage->ListPendingScores(10);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, first);
    EXPECT_EQ(left[1].id, third);
    EXPECT_EQ(left[0].submission.playerId, "p2");
    EXPECT_EQ(left[0].submission.score, 12.5);
    EXPECT_FALSE(left[0].submission.descending);
    EXPECT_EQ(left[0].submission.metadataJson, pending.submission.metadataJson);
    EXPECT_EQ(left[0].submission.now, 77);
    EXPECT_EQ(left[0].runLog, "VFdSTA==");
    EXPECT_EQ(storage->ListPendingScores(1).size(), 1u);
}

TEST(StorageUpgrade, EntriesStoredBeforeMarksReadBackUnmarkedAndTakeNewPosts) {
    TempFolder folder;
    const auto file = folder.Path() / "old.db";
    {
        // The entries table as it stood before scores carried a mark.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const char* old = R"sql(
CREATE TABLE accounts(player_id TEXT PRIMARY KEY, username TEXT NOT NULL, username_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL, display_name TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE leaderboard_entries(board_id TEXT NOT NULL, player_id TEXT NOT NULL REFERENCES accounts(player_id),
  tier TEXT NOT NULL, score REAL NOT NULL, rank_key REAL NOT NULL, updated_at INTEGER NOT NULL,
  metadata_json TEXT NOT NULL, PRIMARY KEY(board_id, player_id)) WITHOUT ROWID;
INSERT INTO accounts VALUES('old', 'old', 'old', 'hash', 'Old#0001', 0);
INSERT INTO leaderboard_entries VALUES('b', 'old', 'normal', 42, -42, 5, '{}');
)sql";
        ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    SqliteStorage storage(file, false, 2);
    auto entry = storage.FindEntry("b", "old");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->score, 42);
    EXPECT_EQ(entry->verification, "");
    server::ScoreSubmission post{"b", "old", "normal", 50, true, true, "{}", 6, "verified"};
    EXPECT_EQ(storage.SubmitScore(post).verification, "verified");
}

// Push queues: a message reaches every device it names, in the order sent, once, and waits
// for its device through a reopen and at another store on the same database.
TEST_P(StorageTest, PushMessagesReachTheNamedDevicesInOrderAndAreTakenOnce) {
    EXPECT_FALSE(storage->TakePushMessages("unknown", 1000)) << "an unknown device is not an empty one";
    for (const auto& [device, player] : std::vector<std::pair<std::string, std::string>>{
             {"d1", "p1"}, {"d2", "p1"}, {"d3", "p2"}, {"d4", ""}})
        ASSERT_TRUE(storage->AddPushDevice(device, player, 1000, 0, 10));
    EXPECT_EQ(storage->QueuePushMessage("p1", "to p1", 100), 2);
    EXPECT_EQ(storage->QueuePushMessage("", "to all", 100), 4);
    EXPECT_EQ(storage->QueuePushMessage("nobody", "lost", 100), 0);

    EXPECT_EQ(*storage->TakePushMessages("d1", 1000), (std::vector<std::string>{"to p1", "to all"}));
    EXPECT_EQ(*storage->TakePushMessages("d1", 1000), std::vector<std::string>()) << "taken once";
    EXPECT_EQ(*storage->TakePushMessages("d3", 1000), std::vector<std::string>{"to all"});

    // A device bound to a player anew gets that player's messages from then on.
    EXPECT_TRUE(storage->BindPushDevice("d4", "p2", 1000));
    EXPECT_FALSE(storage->BindPushDevice("unknown", "p2", 1000));
    EXPECT_EQ(storage->QueuePushMessage("p2", "to p2", 100), 2);

    Reopen();
    std::unique_ptr<server::Storage> other;
    if (database)
        other = std::make_unique<server::PostgresStorage>(database->url(), 2);
    else
        other = std::make_unique<SqliteStorage>(folder.Path() / "test.db", false, 2);
    EXPECT_EQ(*other->TakePushMessages("d2", 1000), (std::vector<std::string>{"to p1", "to all"}));
    EXPECT_EQ(*other->TakePushMessages("d4", 1000), (std::vector<std::string>{"to all", "to p2"}));
    EXPECT_EQ(*storage->TakePushMessages("d4", 1000), std::vector<std::string>());
    EXPECT_EQ(*storage->TakePushMessages("d3", 1000), std::vector<std::string>{"to p2"});
}

// The bounds: a full queue drops its oldest messages without touching the queues the message
// was not for, and devices past the most allowed are refused until one has been idle long
// enough to be forgotten; a poll keeps a device from being idle.
TEST_P(StorageTest, PushBoundsDropTheOldestAndForgetOnlyIdleDevices) {
    constexpr server::TimeMs k_Step = server::Storage::k_PushSeenStep;
    ASSERT_TRUE(storage->AddPushDevice("d1", "p1", 0, 0, 2));
    ASSERT_TRUE(storage->AddPushDevice("d2", "p2", 0, 0, 2));
    EXPECT_FALSE(storage->AddPushDevice("d3", "p3", 0, 0, 2));
    EXPECT_EQ(storage->QueuePushMessage("p3", "x", 3), 0) << "the refused device was not kept";

    for (const char* text : {"a", "b"}) storage->QueuePushMessage("p2", text, 3);
    for (const char* text : {"1", "2", "3", "4", "5"}) storage->QueuePushMessage("p1", text, 3);
    EXPECT_EQ(*storage->TakePushMessages("d1", 2 * k_Step), (std::vector<std::string>{"3", "4", "5"}));

    // d1 polled late enough to count as seen then; d2, with its messages, goes.
    ASSERT_TRUE(storage->AddPushDevice("d3", "p3", 2 * k_Step, k_Step, 2));
    EXPECT_FALSE(storage->TakePushMessages("d2", 2 * k_Step)) << "forgotten with its queue";
    EXPECT_EQ(*storage->TakePushMessages("d1", 2 * k_Step), std::vector<std::string>());
    EXPECT_FALSE(storage->AddPushDevice("d4", "p4", 2 * k_Step, k_Step, 2));
}

// Polls of one device at several servers at once share its messages out: none is delivered
// twice and none is lost.
TEST_P(StorageTest, PushMessagesTakenAtSeveralStoresAtOnceGoOutOnce) {
    constexpr int k_Messages = 60;
    ASSERT_TRUE(storage->AddPushDevice("d1", "p1", 0, 0, 10));
    std::vector<std::unique_ptr<server::Storage>> servers;
    for (int i = 0; i < 3; ++i) {
        if (database)
            servers.push_back(std::make_unique<server::PostgresStorage>(database->url(), 2));
        else
            servers.push_back(std::make_unique<SqliteStorage>(folder.Path() / "test.db", false, 2));
    }
    std::atomic<bool> sending{true};
    std::vector<std::vector<std::string>> received(servers.size());
    std::vector<std::thread> pollers;
    for (size_t i = 0; i < servers.size(); ++i) {
        pollers.emplace_back([&, i] {
            for (;;) {
                const bool last = !sending;  // one more take after the sender is done
                auto taken = servers[i]->TakePushMessages("d1", 1000);
                for (auto& text : *taken) received[i].push_back(std::move(text));
                if (last) return;
            }
        });
    }
    for (int i = 0; i < k_Messages; ++i) storage->QueuePushMessage("p1", std::to_string(i), k_Messages);
    sending = false;
    for (auto& poller : pollers) poller.join();

    std::vector<int> all;
    for (const auto& one : received) {
        for (size_t i = 1; i < one.size(); ++i) EXPECT_LT(std::stoi(one[i - 1]), std::stoi(one[i])) << "in order";
        for (const auto& text : one) all.push_back(std::stoi(text));
    }
    std::sort(all.begin(), all.end());
    std::vector<int> expected(k_Messages);
    for (int i = 0; i < k_Messages; ++i) expected[i] = i;
    EXPECT_EQ(all, expected);
}

// The bucket counts over PostgreSQL, kept by triggers: a database that had entries when its
// triggers were replaced keeps its counts, every later kind of write keeps them right, and a
// post that only changes the contact details does not run the counting at all.
TEST(PostgresBucketCountsTest, CountsHoldAcrossTheTriggerChangeAndContactOnlyPostsCountNothing) {
    if (!TestDatabase::ClusterUrl()) GTEST_SKIP() << TestDatabase::k_NoClusterMessage;
    TestDatabase database;
    auto store = std::make_unique<server::PostgresStorage>(database.url(), 2);
    for (int i = 0; i < 12; ++i) {
        const std::string id = "c" + std::to_string(i);
        ASSERT_TRUE(store->CreateAccount({id, id, id, "hash", id, 0}));
    }
    std::int64_t now = 0;
    auto post = [&](const std::string& player, const std::string& tier, double score, bool keepBest) {
        server::ScoreSubmission submission;
        submission.boardId = "counted";
        submission.playerId = player;
        submission.tier = tier;
        submission.score = score;
        submission.descending = true;
        submission.keepBest = keepBest;
        submission.metadataJson = "{\"at\":" + std::to_string(++now) + "}";
        submission.now = now;
        return store->SubmitScore(submission);
    };
    // Buckets whose count is not the number of entries in them.
    const char* k_Miscounted =
        "SELECT COUNT(*) FROM (SELECT board_id, tier, rank_bucket, COUNT(*) AS n FROM leaderboard_entries "
        "GROUP BY 1, 2, 3) e FULL JOIN (SELECT * FROM leaderboard_bucket_counts WHERE entries <> 0) c "
        "USING (board_id, tier, rank_bucket) WHERE e.n IS DISTINCT FROM c.entries";

    // Back to the schema before the triggers were split, with entries counted by the old one.
    database.Query("DROP TRIGGER entries_counted_insert ON leaderboard_entries; "
                   "DROP TRIGGER entries_counted_delete ON leaderboard_entries; "
                   "DROP TRIGGER entries_counted_update ON leaderboard_entries; "
                   "CREATE TRIGGER entries_counted AFTER INSERT OR UPDATE OR DELETE ON leaderboard_entries "
                   "FOR EACH ROW EXECUTE FUNCTION tarnwick_count_buckets(); "
                   "DELETE FROM schema_migrations WHERE version = 7");
    for (int i = 0; i < 12; ++i) post("c" + std::to_string(i), i % 2 ? "normal" : "hard", i * 37.5, true);
    post("c3", "normal", 5000, true);  // moves up a bucket
    post("c4", "normal", 1, true);     // contact details only
    ASSERT_EQ(database.Query(k_Miscounted), "0");
    const std::string before = database.Query("SELECT string_agg(tier || rank_bucket || ':' || entries, ',' "
                                              "ORDER BY tier, rank_bucket) FROM leaderboard_bucket_counts");

    store = std::make_unique<server::PostgresStorage>(database.url(), 2);
    EXPECT_EQ(store->SchemaVersion(), server::PostgresStorage::LatestSchemaVersion());
    EXPECT_EQ(database.Query("SELECT string_agg(tier || rank_bucket || ':' || entries, ',' "
                             "ORDER BY tier, rank_bucket) FROM leaderboard_bucket_counts"),
              before)
        << "replacing the triggers leaves the counts as they were";

    post("c0", "hard", 1e6, true);       // a new best, several buckets up
    post("c1", "normal", 0, true);       // lower: only the contact details
    post("c2", "normal", 10, false);     // the latest, into another tier
    post("c5", "hard", 3, false);        // the latest, lower, into another tier
    post("c11", "normal", 407.5, true);  // ties its kept best
    EXPECT_EQ(database.Query(k_Miscounted), "0");
    // The ranks agree with the board's order.
    for (const std::string tier : {"normal", "hard"}) {
        const auto page = store->ListEntries("counted", tier, 0, 100);
        for (size_t place = 0; place < page.size(); ++place)
            EXPECT_EQ(store->FindEntry("counted", page[place].playerId)->rank, static_cast<std::int64_t>(place))
                << tier << " " << page[place].playerId;
    }

    // A post that only changes the contact details runs no counting; one that moves the entry does.
    auto countingCalls = [&](const std::string& set) {
        return database.Query("SET track_functions = 'pl'; UPDATE leaderboard_entries SET " + set +
                              " WHERE board_id = 'counted' AND player_id = 'c6'; "
                              "SELECT COALESCE(pg_stat_get_xact_function_calls('tarnwick_count_buckets'::regproc), 0)");
    };
    EXPECT_EQ(countingCalls("metadata_json = '{\"x\":1}'"), "0");
    EXPECT_EQ(countingCalls("rank_key = rank_key - 1000, score = score + 1000"), "1");
    EXPECT_EQ(countingCalls("tier = 'other'"), "1");
    EXPECT_EQ(database.Query(k_Miscounted), "0");

    store->ResetBoard("counted", ++now);
    EXPECT_EQ(database.Query("SELECT COALESCE(SUM(entries), 0) FROM leaderboard_bucket_counts"), "0");
    EXPECT_EQ(database.Query(k_Miscounted), "0");
}

// A post that changes nothing (no new best, the same contact details) leaves the stored row
// version as it was; any change still writes one, and reads back.
TEST(PostgresScorePostTest, APostThatChangesNothingWritesNoNewRowVersion) {
    if (!TestDatabase::ClusterUrl()) GTEST_SKIP() << TestDatabase::k_NoClusterMessage;
    TestDatabase database;
    server::PostgresStorage store(database.url(), 2);
    ASSERT_TRUE(store.CreateAccount({"v1", "v1", "v1", "hash", "v1", 0}));
    auto post = [&](double score, std::int64_t now, const std::string& metadata, bool keepBest = true) {
        server::ScoreSubmission submission{};
        submission.boardId = "b";
        submission.playerId = "v1";
        submission.tier = "normal";
        submission.score = score;
        submission.descending = true;
        submission.keepBest = keepBest;
        submission.metadataJson = metadata;
        submission.now = now;
        return store.SubmitScore(submission);
    };
    auto version = [&] { return database.Query("SELECT xmin::text FROM leaderboard_entries WHERE player_id = 'v1'"); };
    post(50, 1, "{\"Email\":\"a\"}");
    const std::string first = version();
    struct Case {
        double score;
        const char* metadata;
        bool keepBest;
        bool writes;
        double storedScore;
    };
    const Case cases[] = {
        {40, "{\"Email\":\"a\"}", true, false, 50},  // lower, same details
        {50, "{\"Email\":\"a\"}", true, false, 50},  // a tie, same details
        {30, "{\"Email\":\"b\"}", true, true, 50},   // lower, new details
        {60, "{\"Email\":\"b\"}", true, true, 60},   // a new best
        {60, "{\"Email\":\"b\"}", false, true, 60},  // the latest is always written
    };
    std::string last = first;
    std::int64_t now = 1;
    for (const auto& c : cases) {
        auto entry = post(c.score, ++now, c.metadata, c.keepBest);
        EXPECT_DOUBLE_EQ(entry.score, c.storedScore) << c.score << " " << c.metadata;
        EXPECT_EQ(entry.metadataJson, c.metadata);
        EXPECT_EQ(version() != last, c.writes) << c.score << " " << c.metadata << " keepBest " << c.keepBest;
        last = version();
    }
}
