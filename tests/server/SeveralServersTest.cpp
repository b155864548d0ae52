// Three tarnwick-server processes on one PostgreSQL with clients spread over them: every
// server answers the same about scores, saves and sessions, saves racing each other from
// two servers take turns, a server killed mid-write loses nothing it acknowledged, a push
// message given to one server reaches a device polling another, and the week's end, met by
// all three at once, is archived once.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "server/leaderboards/ResetSchedule.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

namespace {

class SeveralServersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestDatabase::ClusterUrl()) GTEST_SKIP() << TestDatabase::k_NoClusterMessage;
        database = std::make_unique<TestDatabase>();
    }

    // Three servers on the test's database, with `config` (a JSON file) when one is given.
    void StartServers(const std::string& config = "") {
        std::vector<std::string> arguments{"--database", database->url(), "--hash-cost", "minimum",
                                           "--threads",  "4",             "--io-threads", "1"};
        if (!config.empty()) {
            std::ofstream(folder.Path() / "config.json") << config;
            arguments.insert(arguments.end(), {"--config", (folder.Path() / "config.json").string()});
        }
        for (int i = 0; i < 3; ++i) servers.push_back(std::make_unique<ServerProcess>(TARNWICK_SERVER_EXE, arguments));
    }

    TempFolder folder;

    std::unique_ptr<TestDatabase> database;
    std::vector<std::unique_ptr<ServerProcess>> servers;
};

std::string Credentials(const std::string& username) {
    return json{{"username", username}, {"password", "Secret.Pass1"}}.dump();
}

}  // namespace

TEST_F(SeveralServersTest, EveryServerAgreesOnSessionsScoresAndSaves) {
    StartServers();
    RawApi a(servers[0]->url()), b(servers[1]->url()), c(servers[2]->url());
    RawApi* all[] = {&a, &b, &c};

    // A session made on one server works on the others, and ends on all of them at once.
    std::string first = a.SignUp("spread.ann");
    std::string playerId = b.Call("GET", "/v1/accounts/me", "", first).json["playerId"];
    EXPECT_EQ(c.Call("GET", "/v1/accounts/me", "", first).json["playerId"], playerId);
    EXPECT_EQ(b.Call("POST", "/v1/accounts/sign-in", Credentials("spread.ann")).status, 200);
    EXPECT_EQ(a.Call("POST", "/v1/accounts/sign-up", Credentials("SPREAD.ANN")).status, 409) << "taken on every server";
    EXPECT_EQ(c.Call("POST", "/v1/accounts/sign-out", "", first).status, 204);
    for (RawApi* api : all) EXPECT_EQ(api->Call("GET", "/v1/accounts/me", "", first).status, 401);

    // Scores posted through different servers make one board.
    std::vector<std::string> tokens;
    for (int i = 0; i < 6; ++i) {
        tokens.push_back(all[i % 3]->SignUp("spread." + std::to_string(i)));
        auto posted = all[(i + 1) % 3]->Call("POST", "/v1/leaderboards/Tarnwick/scores",
                                              json{{"score", 100 + i}}.dump(), tokens.back());
        ASSERT_EQ(posted.status, 200) << posted.body;
    }
    auto page = a.Call("GET", "/v1/leaderboards/Tarnwick/scores?limit=10", "", tokens[0]).json;
    ASSERT_EQ(page["total"], 6);
    EXPECT_EQ(page["results"][0]["score"], 105);
    for (RawApi* api : all)
        EXPECT_EQ(api->Call("GET", "/v1/leaderboards/Tarnwick/scores?limit=10", "", tokens[1]).json, page);
    EXPECT_EQ(c.Call("GET", "/v1/leaderboards/Tarnwick/scores/me", "", tokens[0]).json["rank"], 5);

    // Two devices of one player save over the version they both read, through two servers
    // at once: one save wins each round, the other is told the version moved on.
    const std::string& token = tokens[0];
    ASSERT_EQ(a.Call("PUT", "/v1/cloudsave/items", R"({"items":{"saveData":0}})", token).status, 200);
    for (int round = 1; round <= 15; ++round) {
        const int version = a.Call("GET", "/v1/cloudsave/items?keys=saveData", "", token)
                                .json["items"]["saveData"]["version"];
        auto body = [&](int device) {
            return json{{"items", {{"saveData", device}}}, {"expectedVersions", {{"saveData", version}}}}.dump();
        };
        std::atomic<int> won{0}, refused{0};
        std::thread one([&] { (b.Call("PUT", "/v1/cloudsave/items", body(1), token).status == 200 ? won : refused)++; });
        std::thread two([&] {
            RawApi own(servers[2]->url());
            (own.Call("PUT", "/v1/cloudsave/items", body(2), token).status == 200 ? won : refused)++;
        });
        one.join();
        two.join();
        ASSERT_EQ(won, 1) << "round " << round;
        ASSERT_EQ(refused, 1) << "round " << round;
        for (RawApi* api : all)
            EXPECT_EQ(api->Call("GET", "/v1/cloudsave/items?keys=saveData", "", token).json["items"]["saveData"]["version"],
                      version + 1);
    }
}

TEST_F(SeveralServersTest, AServerKilledMidWriteLosesNothingItAcknowledged) {
    StartServers();
    std::vector<std::string> tokens;
    for (int i = 0; i < 3; ++i) tokens.push_back(RawApi(servers[i]->url()).SignUp("killed." + std::to_string(i)));

    // Each server has a writer of its own player: scores going up, saves of a growing key.
    std::atomic<bool> stop{false};
    std::atomic<int> best[3] = {-1, -1, -1};
    std::atomic<int> saved[3] = {-1, -1, -1};
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        writers.emplace_back([&, i] {
            RawApi raw(servers[i]->url());
            for (int n = 1; !stop && n < 100000; ++n) {
                if (raw.Call("POST", "/v1/leaderboards/Tarnwick/scores", json{{"score", n}}.dump(), tokens[i]).status != 200)
                    break;
                best[i] = n;
                if (raw.Call("PUT", "/v1/cloudsave/items", json{{"items", {{"last", n}}}}.dump(), tokens[i]).status != 200)
                    break;
                saved[i] = n;
            }
        });
    }
    for (int wait = 0; wait < 1000 && saved[1] < 200; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    servers[1]->Kill();
    for (int wait = 0; wait < 1000 && saved[0] < saved[1] + 50; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the others write on
    stop = true;
    for (auto& writer : writers) writer.join();
    ASSERT_GT(saved[1].load(), 20);

    for (int survivor : {0, 2}) {
        RawApi raw(servers[survivor]->url());
        for (int i = 0; i < 3; ++i) {
            auto entry = raw.Call("GET", "/v1/leaderboards/Tarnwick/scores/me", "", tokens[i]);
            ASSERT_EQ(entry.status, 200) << entry.body;
            EXPECT_GE(entry.json["score"].get<int>(), best[i].load()) << "player " << i;
            auto item = raw.Call("GET", "/v1/cloudsave/items?keys=last", "", tokens[i]).json["items"]["last"];
            EXPECT_GE(item["value"].get<int>(), saved[i].load()) << "player " << i;
        }
    }
}

// A client that spreads its guesses over the servers gets no more of them than at one.
TEST_F(SeveralServersTest, SignInLimitsCountOverEveryServer) {
    StartServers(R"({"rateLimits": {"failuresPerUsername": 3, "attemptsPerAddress": 8}})");
    RawApi a(servers[0]->url()), b(servers[1]->url()), c(servers[2]->url());
    RawApi* all[] = {&a, &b, &c};
    a.SignUp("guarded.spread");  // attempt 1 of the address
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(all[i]->Call("POST", "/v1/accounts/sign-in", R"({"username":"guarded.spread","password":"Wrong.Pass1"})")
                      .status,
                  401);
    // The fourth try, right password and all, waits on every server.
    for (RawApi* api : all)
        EXPECT_EQ(api->Call("POST", "/v1/accounts/sign-in", Credentials("guarded.spread")).status, 429);
    // Those were attempts 5 to 7 of the address; the eighth passes, the ninth nowhere.
    EXPECT_EQ(b.Call("POST", "/v1/accounts/sign-in", R"({"username":"someone.else","password":"Wrong.Pass1"})").status,
              401);
    for (RawApi* api : all)
        EXPECT_EQ(api->Call("POST", "/v1/accounts/sign-up", Credentials("late.comer")).status, 429);
}

// An operator's message given to one server reaches a player whose device registered at a
// second and waits at a third, and a message for everyone reaches each device once, at
// whichever server it polls.
TEST_F(SeveralServersTest, PushMessagesReachDevicesPollingAnyServer) {
    StartServers(json{{"adminToken", k_AdminToken}}.dump());
    RawApi a(servers[0]->url()), b(servers[1]->url()), c(servers[2]->url());
    std::string session = a.SignUp("pushed.spread");
    RawAnswer mine = b.Call("POST", "/v1/push/devices", "{}", session);
    RawAnswer anonymous = c.Call("POST", "/v1/push/devices", "{}");
    ASSERT_EQ(mine.status, 200) << mine.body;
    ASSERT_EQ(anonymous.status, 200) << anonymous.body;
    std::string playerDevice = mine.json["registrationToken"], otherDevice = anonymous.json["registrationToken"];
    std::string playerId = a.Call("GET", "/v1/accounts/me", "", session).json["playerId"];

    // The poll waits at the third server while the message arrives at the first.
    RawAnswer waited;
    std::thread poll([&] {
        RawApi poller(servers[2]->url());
        waited = poller.Call("GET", "/v1/push/messages?waitMs=20000", "", playerDevice);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RawAnswer sent = a.Call("POST", "/v1/admin/push",
                            json{{"playerId", playerId}, {"notification", {{"title", "Hi"}, {"body", "Run!"}}}}.dump(),
                            k_AdminToken);
    poll.join();
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(sent.json["devices"], 1);
    ASSERT_EQ(waited.status, 200) << waited.body;
    ASSERT_EQ(waited.json["messages"].size(), 1u);
    EXPECT_EQ(waited.json["messages"][0]["notification"]["title"], "Hi");

    ASSERT_EQ(b.Call("POST", "/v1/admin/push", json{{"all", true}, {"data", {{"n", "1"}}}}.dump(), k_AdminToken)
                  .json["devices"],
              2);
    for (const std::string& device : {playerDevice, otherDevice}) {
        RawAnswer first = a.Call("GET", "/v1/push/messages?waitMs=0", "", device);
        ASSERT_EQ(first.json["messages"].size(), 1u) << first.body;
        EXPECT_EQ(first.json["messages"][0]["data"]["n"], "1");
        EXPECT_EQ(c.Call("GET", "/v1/push/messages?waitMs=0", "", device).json["messages"].size(), 0u)
            << "taken once, whichever server asks";
    }
}

// The servers meet Monday 00:00 together: the stored period of the weekly board is last
// week's when three fresh servers take their first scores of the new week, all at once. The
// week is archived once, under its own period, and the new week starts with only its own
// scores, whichever server is asked.
TEST_F(SeveralServersTest, TheWeeksEndIsArchivedOnceWhenEveryServerMeetsItAtOnce) {
    const std::string config = json{{"adminToken", k_AdminToken}}.dump();
    const std::string weekly = "/v1/leaderboards/Weekly_Leaderboard/scores";
    StartServers(config);
    std::vector<std::string> lastWeek, newcomers;
    for (int i = 0; i < 6; ++i) {
        RawApi raw(servers[i % 3]->url());
        lastWeek.push_back(raw.SignUp("lastweek." + std::to_string(i)));
        ASSERT_EQ(raw.Call("POST", weekly, json{{"score", 1000 + i}}.dump(), lastWeek.back()).status, 200);
    }
    for (int i = 0; i < 6; ++i) newcomers.push_back(RawApi(servers[i % 3]->url()).SignUp("newweek." + std::to_string(i)));
    servers.clear();

    // Those scores were last week's: the board's stored period and the entries go back seven days.
    const std::int64_t thisWeek =
        server::ResetSchedule::PeriodStart(server::ResetSchedule::Kind::Weekly, server::ServerConfig::SystemNow());
    const std::int64_t previous = thisWeek - 7LL * 24 * 60 * 60 * 1000;
    database->Query("UPDATE board_periods SET period_start = " + std::to_string(previous) +
                    " WHERE board_id = 'Weekly_Leaderboard'");
    database->Query("UPDATE leaderboard_entries SET updated_at = updated_at - " + std::to_string(7LL * 24 * 60 * 60 * 1000) +
                    " WHERE board_id = 'Weekly_Leaderboard'");
    ASSERT_EQ(database->Query("SELECT period_start FROM board_periods WHERE board_id = 'Weekly_Leaderboard'"),
              std::to_string(previous));

    // Three new servers, each taking posts from three clients at the same moment: every
    // newcomer, and half of last week's players with lower scores than they had.
    StartServers(config);
    std::atomic<bool> go{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 9; ++i) {
        clients.emplace_back([&, i] {
            RawApi raw(servers[i % 3]->url());
            const std::string& token = i < 6 ? newcomers[i] : lastWeek[i - 6];
            while (!go) std::this_thread::yield();
            if (raw.Call("POST", weekly, json{{"score", 10 + i}}.dump(), token).status != 200) ++failed;
        });
    }
    go = true;
    for (auto& client : clients) client.join();
    ASSERT_EQ(failed, 0);

    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM leaderboard_archive WHERE board_id = 'Weekly_Leaderboard'"), "6");
    EXPECT_EQ(database->Query("SELECT COUNT(DISTINCT player_id) FROM leaderboard_archive"), "6");
    EXPECT_EQ(database->Query("SELECT COUNT(*) FROM leaderboard_archive WHERE board_id = 'Weekly_Leaderboard' AND "
                              "period_start = " + std::to_string(previous) + " AND period_end = " + std::to_string(thisWeek) +
                              " AND score >= 1000"),
              "6");
    EXPECT_EQ(database->Query("SELECT period_start FROM board_periods WHERE board_id = 'Weekly_Leaderboard'"),
              std::to_string(thisWeek));

    RawApi first(servers[0]->url());
    const json page = first.Call("GET", weekly + "?limit=20", "", newcomers[0]).json;
    ASSERT_EQ(page["total"], 9) << page.dump();
    EXPECT_EQ(page["results"][0]["score"], 18) << "last week's 1000s are gone from the board";
    for (auto& server : servers) {
        RawApi raw(server->url());
        EXPECT_EQ(raw.Call("GET", weekly + "?limit=20", "", newcomers[1]).json, page);
        EXPECT_EQ(raw.Call("GET", weekly + "/me", "", lastWeek[0]).json["score"], 16) << "this week's score, not last week's best";
        EXPECT_EQ(raw.Call("GET", weekly + "/me", "", lastWeek[5]).status, 404) << "no score yet this week";
        const json stats = raw.Call("GET", "/v1/admin/stats", "", k_AdminToken).json["leaderboards"]["Weekly_Leaderboard"];
        EXPECT_EQ(stats["archivedEntries"], 6) << stats.dump();
        EXPECT_EQ(stats["liveEntries"], 9) << stats.dump();
    }
}
