// The operators' API: replacing the remote permission document, resetting a board now,
// and reading the counts.

#include <gtest/gtest.h>

#include <thread>

#include "server/storage/Storage.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

// Runs each test once per store, and GetParam() hands that store to the TestServer, so both
// databases must give the same answers.
class AdminApiTest : public StoreTest {};
INSTANTIATE_TEST_SUITE_P(Stores, AdminApiTest, ::testing::Values(Store::Sqlite, Store::Postgres), StoreName);

TEST_P(AdminApiTest, ThePermissionDocumentIsReplacedOnlyByAValidObject) {
    TestServer server(GetParam());
    RawApi raw(server.url());
    auto defaults = raw.Call("GET", "/permissionData.json");
    ASSERT_EQ(defaults.status, 200);
    EXPECT_EQ(defaults.json, server::ServerConfig::DefaultPermissionDocument());

    // The backslash is doubled, so the message holds a backslash and an "n" rather than a line
    // break, and must come back that way. "somethingNew" shows that a member outside the usual
    // ones is kept, even with an array as its value.
    json document{{"activeVersionAndroid", "1.2.0"}, {"enableStore", false}, {"enableLeaderboard", true},
                  {"msgMainMenu", "Line1\\nLine2"}, {"somethingNew", {1, 2}}};
    auto stored = raw.Call("PUT", "/v1/admin/permissionData", document.dump(), k_AdminToken);
    EXPECT_EQ(stored.status, 200) << stored.body;
    EXPECT_EQ(raw.Call("GET", "/permissionData.json").json, document);

    // In turn: an array instead of an object, text where a flag belongs, a number where text
    // belongs, broken JSON, and a message of 71,680 characters, which is too long. The explicit
    // std::string gives the braced list a single element type.
    for (std::string bad : {std::string("[1]"), std::string("{\"enableStore\":\"no\"}"),
                            std::string("{\"msgMainMenu\":5}"), std::string("{broken"),
                            "{\"msgMainMenu\":\"" + std::string(70 * 1024, 'm') + "\"}"}) {
        auto answer = raw.Call("PUT", "/v1/admin/permissionData", bad, k_AdminToken);
        EXPECT_EQ(answer.status, 400) << bad.substr(0, 40);
        EXPECT_TRUE(answer.json.contains("message"));
    }
    // A refused document must leave the last valid one in place, not the defaults and not a
    // mixture.
    EXPECT_EQ(raw.Call("GET", "/permissionData.json").json, document);
}

// The document is served from memory; one stored by another process on the same storage
// still reaches the players, within a few seconds.
TEST_P(AdminApiTest, ADocumentStoredByAnotherProcessIsServedSoon) {
    TestServer server(GetParam());
    RawApi raw(server.url());
    // This first read comes before the other process writes, so the server has already served the
    // defaults and the test covers a refresh rather than a first load.
    ASSERT_EQ(raw.Call("GET", "/permissionData.json").json, server::ServerConfig::DefaultPermissionDocument());
    const json document{{"enableGameplay", false}, {"msgMainMenu", "Back soon"}};
    {
        // A second storage opened from the same config writes without the running server being
        // told. The block closes it again before the polling starts.
        auto other = server::Server::OpenStorage(server.Get().config());
        other->SaveDocument("permissionData", document.dump(), server.Now());
    }
    json served;
    // Waits at most 100 x 50 ms, about five seconds plus the requests, and stops as soon as the
    // new document arrives. The empty "served" differs from the document, so at least one request
    // is made.
    for (int attempt = 0; attempt < 100 && served != document; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        served = raw.Call("GET", "/permissionData.json").json;
    }
    EXPECT_EQ(served, document);
}

TEST_P(AdminApiTest, AResetArchivesTheBoardAndEmptiesIt) {
    TestServer server(GetParam());
    RawApi raw(server.url());
    std::string a = raw.SignUp("reset.a");
    std::string b = raw.SignUp("reset.b");
    raw.Call("POST", "/v1/leaderboards/Diamonds_Leaderboard/scores", R"({"score":300})", a);
    raw.Call("POST", "/v1/leaderboards/Diamonds_Leaderboard/scores", R"({"score":200})", b);
    // The control: an entry on a second board, which the reset of the first must leave alone.
    raw.Call("POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":50})", a);

    auto reset = raw.Call("POST", "/v1/admin/leaderboards/Diamonds_Leaderboard/reset", "", k_AdminToken);
    ASSERT_EQ(reset.status, 200);
    EXPECT_EQ(reset.json["archivedEntries"], 2);
    EXPECT_EQ(raw.Call("GET", "/v1/leaderboards/Diamonds_Leaderboard/scores/me", "", a).status, 404);
    EXPECT_EQ(raw.Call("GET", "/v1/leaderboards/Tarnwick/scores/me", "", a).status, 200);
    // The board takes posts again at once, from zero.
    EXPECT_EQ(raw.Call("POST", "/v1/leaderboards/Diamonds_Leaderboard/scores", R"({"score":1})", a).json["score"], 1);
    EXPECT_EQ(raw.Call("POST", "/v1/admin/leaderboards/Nope/reset", "", k_AdminToken).status, 404);

    // The new post counts as live while the two old entries stay in the archive, so the board
    // shows 1 and 2. Accounts and sessions are untouched by a reset.
    auto stats = raw.Call("GET", "/v1/admin/stats", "", k_AdminToken).json;
    EXPECT_EQ(stats["accounts"], 2);
    EXPECT_EQ(stats["sessions"], 2);
    EXPECT_EQ(stats["leaderboards"]["Diamonds_Leaderboard"]["liveEntries"], 1);
    EXPECT_EQ(stats["leaderboards"]["Diamonds_Leaderboard"]["archivedEntries"], 2);
    EXPECT_EQ(stats["leaderboards"]["Tarnwick"]["liveEntries"], 1);
    EXPECT_EQ(stats["leaderboards"]["Weekly_Leaderboard"]["liveEntries"], 0);
}

TEST_P(AdminApiTest, TheWeeklyResetKeepsAnArchiveOfTheWeekThatEnded) {
    TestServer server(GetParam());
    RawApi raw(server.url());
    std::string a = raw.SignUp("archived");
    raw.Call("POST", "/v1/leaderboards/Weekly_Leaderboard/scores", R"({"score":70})", a);
    std::int64_t now = server.Now();
    // Moves the clock to one millisecond past the start of the next week: now + (start - now + 1)
    // is start + 1. No reset is requested here, so the stats call that follows must already show
    // the board emptied and its entry archived.
    server.Advance(std::chrono::milliseconds(
        server::ResetSchedule::NextPeriodStart(server::ResetSchedule::Kind::Weekly, now) - now + 1));
    auto stats = raw.Call("GET", "/v1/admin/stats", "", k_AdminToken).json;
    EXPECT_EQ(stats["leaderboards"]["Weekly_Leaderboard"]["liveEntries"], 0);
    EXPECT_EQ(stats["leaderboards"]["Weekly_Leaderboard"]["archivedEntries"], 1);
}

TEST_P(AdminApiTest, MetricsCountEveryRouteInThePrometheusFormatForOperatorsOnly) {
    TestServer server(GetParam());
    RawApi raw(server.url());
    std::string token = raw.SignUp("metered");
    // Failed requests are counted too, under their own status. The route label is the pattern with
    // {} in place of the board's name, so posts to different boards share one series.
    for (int i = 0; i < 3; ++i) raw.Call("GET", "/v1/leaderboards/Tarnwick/scores/me", "", token);  // 404: no entry
    raw.Call("POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":5})", token);

    EXPECT_EQ(raw.Call("GET", "/metrics").status, 401);
    // A signed-in player's token is refused just like a missing one.
    EXPECT_EQ(raw.Call("GET", "/metrics", "", token).status, 401);
    httplib::Client client(server.url());
    auto scraped = client.Get("/metrics", {{"Authorization", std::string("Bearer ") + k_AdminToken}});
    ASSERT_TRUE(scraped);
    ASSERT_EQ(scraped->status, 200);
    // rfind with position 0 tests for a prefix, so a charset may follow the version.
    EXPECT_EQ(scraped->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    const std::string& text = scraped->body;
    // Each expected line includes its line break, so a count of 1 cannot be mistaken for the
    // beginning of 10.
    for (const char* line : {
             "# TYPE tarnwick_http_requests_total counter\n",
             "tarnwick_http_requests_total{route=\"/v1/accounts/sign-up\",method=\"POST\",status=\"201\"} 1\n",
             "tarnwick_http_requests_total{route=\"/v1/leaderboards/{}/scores/me\",method=\"GET\",status=\"404\"} 3\n",
             "tarnwick_http_request_duration_seconds_count{route=\"/v1/leaderboards/{}/scores/me\"} 3\n",
             "tarnwick_http_request_duration_seconds_bucket{route=\"/v1/leaderboards/{}/scores\",le=\"+Inf\"} 1\n",
             "# TYPE tarnwick_http_open_connections gauge\n",
             "# TYPE tarnwick_workers_queued gauge\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // The timing of storage operations is demanded for Postgres only.
    if (GetParam() == Store::Postgres) {
        EXPECT_NE(text.find("tarnwick_storage_duration_seconds_count{phase=\"operation\"}"), std::string::npos);
    }
    // Every family has its TYPE line before its first sample.
    for (size_t at = 0; (at = text.find("\ntarnwick_", at)) != std::string::npos; ++at) {
        // Cuts the name out between the line break and the first brace or space:
        // "tarnwick_workers_queued 0" gives "tarnwick_workers_queued".
        std::string name = text.substr(at + 1, text.find_first_of("{ ", at) - at - 1);
        // A histogram's samples carry a suffix its TYPE line lacks, so
        // "..._duration_seconds_bucket" is looked up as "..._duration_seconds". The suffix stays
        // when the full name has a TYPE line of its own, as a counter ending in "_count" would.
        for (const std::string suffix : {"_bucket", "_sum", "_count"})
            if (name.ends_with(suffix) && text.find("# TYPE " + name + " ") == std::string::npos)
                name.resize(name.size() - suffix.size());
        // A missing TYPE line fails here as well, because npos is never less than a position in
        // the text.
        EXPECT_LT(text.find("# TYPE " + name + " "), at) << name;
    }
}

TEST_P(AdminApiTest, EveryAnswerCarriesARequestIdAndKeepsAPlainOneItWasGiven) {
    TestServer server(GetParam());
    httplib::Client client(server.url());
    auto given = client.Get("/v1/health", {{"X-Request-Id", "lb-7f3a.2_x"}});
    ASSERT_TRUE(given);
    EXPECT_EQ(given->get_header_value("X-Request-Id"), "lb-7f3a.2_x");
    // A space, a length of 65, and quotes with braces each make an id unacceptable. The request is
    // still answered, but under an id of the server's own: 16 lowercase hex digits.
    for (const std::string& hostile : {std::string("two words"), std::string(65, 'a'), std::string("x\"}{")}) {
        auto replaced = client.Get("/v1/health", {{"X-Request-Id", hostile}});
        ASSERT_TRUE(replaced);
        const std::string id = replaced->get_header_value("X-Request-Id");
        EXPECT_EQ(id.size(), 16u) << hostile;
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    }
    // Two requests that bring no id must not share one, or their traces could not be told apart.
    auto fresh = client.Get("/v1/health");
    auto other = client.Get("/v1/health");
    EXPECT_NE(fresh->get_header_value("X-Request-Id"), other->get_header_value("X-Request-Id"));
    auto ready = client.Get("/v1/health/ready");
    EXPECT_EQ(ready->status, 200);
}
