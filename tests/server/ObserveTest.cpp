// What operators see of a running server: the JSON line each request leaves in the request
// log, and the metrics on a listener of their own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "server/EmbeddedServer.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

namespace {

// What one request is expected to leave in the log. The members are filled by position in a braced
// list, so their order matters: method, route pattern, concrete path without the query, status.
struct Sent {
    std::string method;
    std::string route;
    std::string path;
    int status = 0;
};

httplib::Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

}  // namespace

// Each answered request is one line of JSON with the fields the log collectors index, its
// request id the one the answer carried; what a player or operator sends as a secret (the
// password, the session token, the admin token, a query) shows in no line.
TEST(ObserveTest, TheRequestLogHasOneJsonLineARequestWithItsIdAndNoSecrets) {
    TempFolder folder;
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the process below starts to read it.
    std::ofstream(folder / "config.json") << json{{"adminToken", k_AdminToken}}.dump();
    // Minimum hash cost keeps the sign-up and sign-in quick. The output is kept because the
    // request log is read back from it.
    ServerProcess process(TARNWICK_SERVER_EXE,
                          {"--data", (folder / "data").string(), "--hash-cost", "minimum", "--request-log", "--config",
                           (folder / "config.json").string()},
                          ServerProcess::Output::Keep);
    httplib::Client client(process.url());
    std::map<std::string, Sent> sent;  // by the request id the answer carried
    // Checks an answer and files what its log line should say under the answer's request id. The
    // lambda returns nothing because gtest's ASSERT macros need a void function. A repeated id
    // fails at emplace, which returns false in second and keeps the first entry.
    auto keep = [&](const httplib::Result& answer, Sent what) {
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, what.status) << what.path << ": " << answer->body;
        const std::string id = answer->get_header_value("X-Request-Id");
        ASSERT_FALSE(id.empty()) << what.path;
        EXPECT_TRUE(sent.emplace(id, what).second) << "request id " << id << " given twice";
    };

    // An id sent by the caller is taken over and returned unchanged; the request after this one
    // sends none, so the server has to make one up.
    auto given = client.Get("/v1/health", {{"X-Request-Id", "lb-42.a_b"}});
    ASSERT_TRUE(given);
    EXPECT_EQ(given->get_header_value("X-Request-Id"), "lb-42.a_b");
    keep(given, {"GET", "/v1/health", "/v1/health", 200});
    keep(client.Get("/v1/health"), {"GET", "/v1/health", "/v1/health", 200});

    const std::string password = "Logged.Secret9";
    const std::string credentials = json{{"username", "logged.one"}, {"password", password}}.dump();
    auto signedUp = client.Post("/v1/accounts/sign-up", credentials, "application/json");
    keep(signedUp, {"POST", "/v1/accounts/sign-up", "/v1/accounts/sign-up", 201});
    const std::string session = json::parse(signedUp->body).at("sessionToken");
    auto signedIn = client.Post("/v1/accounts/sign-in", credentials, "application/json");
    keep(signedIn, {"POST", "/v1/accounts/sign-in", "/v1/accounts/sign-in", 200});
    const std::string second = json::parse(signedIn->body).at("sessionToken");
    keep(client.Get("/v1/accounts/me", Bearer(session)), {"GET", "/v1/accounts/me", "/v1/accounts/me", 200});
    // The route has {} where the path has the board's id, so a collector can group the scores of
    // different boards under one route.
    keep(client.Post("/v1/leaderboards/Tarnwick/scores", Bearer(second), R"({"score": 5})", "application/json"),
         {"POST", "/v1/leaderboards/{}/scores", "/v1/leaderboards/Tarnwick/scores", 200});
    // The query is left out of the expected path, and its value is one of the strings searched for
    // in the log lines below.
    keep(client.Get("/v1/cloudsave/items?keys=typed-by-the-player", Bearer(session)),
         {"GET", "/v1/cloudsave/items", "/v1/cloudsave/items", 200});
    // A refused request leaves a line too, with status 401, and the token it was refused for must
    // not show up there either.
    keep(client.Get("/v1/accounts/me", Bearer("not-a-session-token-4f2a")),
         {"GET", "/v1/accounts/me", "/v1/accounts/me", 401});
    keep(client.Get("/metrics", Bearer(k_AdminToken)), {"GET", "/metrics", "/metrics", 200});

    // Nine requests were filed above, each under an id of its own, so nine lines are expected. The
    // sizes must agree before the lines are matched to requests.
    const std::vector<std::string> lines = process.Lines(sent.size());
    ASSERT_EQ(lines.size(), sent.size());
    // The keys are compared as a whole set, so a field added to the log fails this test just as a
    // missing one does.
    const std::set<std::string> fields{"time", "requestId", "method", "route", "path", "status", "ms", "peer"};
    std::set<std::string> logged;
    for (const std::string& line : lines) {
        // The raw text is searched before it is parsed, so a secret is found in whatever field it
        // landed, even in a line that is not valid JSON.
        for (const std::string& secret :
             {password, session, second, std::string(k_AdminToken), std::string("not-a-session-token-4f2a"),
              std::string("typed-by-the-player")})
            EXPECT_EQ(line.find(secret), std::string::npos) << "a secret in " << line;
        // With exceptions turned off, parse gives back a discarded value for bad JSON. That is no
        // object, so the next assertion prints the line instead of the test ending in an
        // exception.
        const json entry = json::parse(line, nullptr, false);
        ASSERT_TRUE(entry.is_object()) << line;
        std::set<std::string> keys;
        for (const auto& [key, value] : entry.items()) keys.insert(key);
        EXPECT_EQ(keys, fields) << line;
        ASSERT_TRUE(entry["requestId"].is_string()) << line;
        // Lines are matched by request id and not by position, so the test does not depend on the
        // order in which they were written.
        auto found = sent.find(entry["requestId"].get<std::string>());
        ASSERT_NE(found, sent.end()) << "a line for a request not sent: " << line;
        logged.insert(found->first);
        const Sent& request = found->second;
        EXPECT_EQ(entry["method"], request.method) << line;
        EXPECT_EQ(entry["route"], request.route) << line;
        EXPECT_EQ(entry["path"], request.path) << line;
        EXPECT_EQ(entry["status"], request.status) << line;
        ASSERT_TRUE(entry["ms"].is_number()) << line;
        EXPECT_GE(entry["ms"].get<double>(), 0.0) << line;
        EXPECT_EQ(entry["peer"], "127.0.0.1") << line;
        ASSERT_TRUE(entry["time"].is_number_integer()) << line;
        // The log must use the same unit and epoch as SystemNow; a minute either way leaves room
        // for a slow run.
        EXPECT_NEAR(entry["time"].get<double>(), static_cast<double>(server::ServerConfig::SystemNow()), 60'000.0);
    }
    // Together with the equal line count this makes the match one to one: nine lines with eight
    // distinct ids would mean one request logged twice and another not at all.
    EXPECT_EQ(logged.size(), sent.size()) << "one line for each request";
    EXPECT_EQ(logged.count("lb-42.a_b"), 1u) << "the balancer's id is the one logged";
}

// The metrics listener answers scrapers without the token, and nothing else; the main port
// keeps /metrics behind the admin token.
TEST(ObserveTest, TheMetricsPortServesMetricsWithoutTheTokenAndTheMainPortOnlyWithIt) {
    // Port 0 asks the system for a free port, which metricsPort() then reports. It differs from
    // -1, the value that means no listener.
    TestServer server([](server::ServerConfig& config) { config.metricsPort = 0; });
    ASSERT_GT(server.Get().metricsPort(), 0);
    EXPECT_NE(server.Get().metricsPort(), server.port());
    ASSERT_EQ(server.Get().metricsUrl(), "http://127.0.0.1:" + std::to_string(server.Get().metricsPort()));
    RawApi players(server.url());
    players.SignUp("scraped");

    httplib::Client scraper(server.Get().metricsUrl());
    auto scraped = scraper.Get("/metrics");
    ASSERT_TRUE(scraped);
    ASSERT_EQ(scraped->status, 200);
    // rfind from position 0 can match only at the very start, so this is a prefix test and
    // parameters after the version are allowed.
    EXPECT_EQ(scraped->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    // The closing newline pins the count to exactly 1; without it 10 or 12 would match as well.
    EXPECT_NE(scraped->body.find("tarnwick_http_requests_total{route=\"/v1/accounts/sign-up\",method=\"POST\",status=\"201\"} 1\n"),
              std::string::npos)
        << "the main port's requests are counted:\n" << scraped->body;
    // The admin token goes along on purpose: 404 then shows that the path does not exist on this
    // port, not that credentials were lacking.
    for (const char* other : {"/v1/health", "/v1/admin/stats", "/permissionData.json"}) {
        auto refused = scraper.Get(other, Bearer(k_AdminToken));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 404) << other;
    }
    auto posted = scraper.Post("/v1/accounts/sign-up", R"({"username":"via.metrics","password":"Secret.Pass1"})",
                               "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 404);

    EXPECT_EQ(players.Call("GET", "/metrics").status, 401);
    EXPECT_EQ(players.Call("GET", "/metrics", "", "wrong-token").status, 401);
    EXPECT_EQ(players.Call("GET", "/metrics", "", k_AdminToken).status, 200);
    // The scrapes are not the players' traffic.
    auto again = scraper.Get("/metrics");
    ASSERT_TRUE(again);
    // The main port has answered /metrics with 200 once. Had the first scrape been counted as
    // well, the figure would be 2.
    EXPECT_EQ(again->body.find("route=\"/metrics\",method=\"GET\",status=\"200\"} 2"), std::string::npos);

    TestServer without;
    EXPECT_EQ(without.Get().metricsPort(), -1);
    EXPECT_EQ(without.Get().metricsUrl(), "");
}

// The listener takes the address it is given and no other: on 127.0.0.2 it is not reached
// at 127.0.0.1.
TEST(ObserveTest, TheMetricsListenerIsBoundToItsOwnAddress) {
    TestServer server([](server::ServerConfig& config) {
        config.metricsPort = 0;
        config.metricsAddress = "127.0.0.2";
    });
    const int port = server.Get().metricsPort();
    ASSERT_GT(port, 0);
    // Both clients use the same port and differ only in the address, so the outcome depends on the
    // bound address alone.
    httplib::Client there("http://127.0.0.2:" + std::to_string(port));
    auto scraped = there.Get("/metrics");
    ASSERT_TRUE(scraped);
    EXPECT_EQ(scraped->status, 200);
    httplib::Client loopback("http://127.0.0.1:" + std::to_string(port));
    // Limits the wait in case the connection attempt is neither accepted nor refused.
    loopback.set_connection_timeout(std::chrono::seconds(2));
    EXPECT_FALSE(loopback.Get("/metrics"));
}

// The flag reaches the process, which says where its metrics are.
TEST(ObserveTest, TheServerProcessTakesTheMetricsPortFlagAndNamesItsAddress) {
    TempFolder folder;
    ServerProcess process(TARNWICK_SERVER_EXE,
                          {"--data", folder.Path().string(), "--hash-cost", "minimum", "--metrics-port", "0"},
                          ServerProcess::Output::Keep);
    // With port 0 the number is not known beforehand, so the line the process prints is how the
    // test learns it.
    const std::vector<std::string> lines = process.Lines(1);
    ASSERT_FALSE(lines.empty());
    const std::string prefix = "tarnwick-server metrics on ";
    ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
    std::string address = lines[0].substr(prefix.size());
    ASSERT_TRUE(address.ends_with("/metrics")) << address;
    // The client takes scheme, host and port only, and the path goes into Get. The ends_with check
    // above ensures there is a suffix to cut.
    address.resize(address.size() - std::string("/metrics").size());
    EXPECT_NE(address, process.url());
    httplib::Client scraper(address);
    auto scraped = scraper.Get("/metrics");
    ASSERT_TRUE(scraped);
    EXPECT_EQ(scraped->status, 200);
    EXPECT_NE(scraped->body.find("# TYPE tarnwick_http_requests_total counter"), std::string::npos);
    // This process was given no admin token, so the answer is 403 and not the 401 a server with a
    // token gives to a call without one.
    EXPECT_EQ(RawApi(process.url()).Call("GET", "/metrics").status, 403) << "the main port keeps it for operators, closed here";
}

// A shell set up for the operators' servers does not give the game's own server a listener.
TEST(ObserveTest, TheGamesOwnServerOpensNoMetricsListenerWhateverTheShellSays) {
    TempFolder folder;
    // The value 0 would open a listener if it were read, so -1 below shows that it was not. The
    // variable is removed right after use because the tests of one process share the environment.
    setenv("TARNWICK_METRICS_PORT", "0", 1);
    const server::ServerConfig config = server::EmbeddedServer::DefaultConfig(folder.Path());
    unsetenv("TARNWICK_METRICS_PORT");
    EXPECT_EQ(config.metricsPort, -1);
}
