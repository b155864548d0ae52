// A hostile client against the real server on loopback: input built to crash it, to fill
// its disk or memory, to get past its limits or to take other players' writes away. Each
// attack is bounded in count and time; afterwards the server still serves.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

namespace {

// `depth` arrays inside each other around `inner`.
std::string Nested(size_t depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

bool Alive(RawApi& raw) { return raw.Call("GET", "/v1/health").status == 200; }

}  // namespace

TEST(HostileClientTest, DeepJsonIsRefusedInEveryBodyTheServerReads) {
    TestServer server;
    RawApi raw(server.url());
    std::string token = raw.SignUp("deep.diver");
    const std::string deep = Nested(100000);
    struct Case {
        std::string method, target, body, token;
    };
    const Case cases[] = {
        {"POST", "/v1/analytics/events", R"({"events":[{"name":"run","params":{"x":)" + deep + "}}]}", ""},
        {"POST", "/v1/analytics/events", R"({"events":[{"name":"run","params":{"x":)" + deep + "}}]}", token},
        {"PUT", "/v1/cloudsave/items", R"({"items":{"saveData":)" + deep + "}}", token},
        {"PUT", "/v1/admin/permissionData", R"({"msgMainMenu":"hi","extra":)" + deep + "}", k_AdminToken},
        {"POST", "/v1/accounts/sign-in", R"({"username":"deep.diver","password":)" + deep + "}", ""},
        {"POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":1,"metadata":{"a":)" + deep + "}}", token},
        {"PUT", "/v1/accounts/me/name", R"({"name":)" + deep + "}", token},
        {"PUT", "/v1/cloudsave/items", Nested(100000, "1"), token},  // deep from the first byte
    };
    for (const auto& c : cases) {
        auto answer = raw.Call(c.method, c.target, c.body, c.token);
        EXPECT_EQ(answer.status, 400) << c.target << ": " << answer.body;
        EXPECT_EQ(answer.json.value("code", ""), "json_too_deep") << c.target;
        ASSERT_TRUE(Alive(raw)) << "the server went down on " << c.target;
    }
    auto stats = raw.Call("GET", "/v1/admin/stats", "", k_AdminToken).json;
    EXPECT_EQ(stats["cloudItems"], 0);
    EXPECT_EQ(stats["analyticsEvents"], 0);
    EXPECT_EQ(raw.Call("GET", "/permissionData.json").json.value("msgMainMenu", "?"), "");
}

TEST(HostileClientTest, NestingUpToTheLimitIsKeptExactly) {
    TestServer server;
    RawApi raw(server.url());
    std::string token = raw.SignUp("just.deep");
    // The body's object and "items" are two levels, so a value may nest 62 more.
    const std::string deepest = Nested(62, "7");
    auto saved = raw.Call("PUT", "/v1/cloudsave/items", R"({"items":{"saveData":)" + deepest + "}}", token);
    ASSERT_EQ(saved.status, 200) << saved.body;
    auto loaded = raw.Call("GET", "/v1/cloudsave/items?keys=saveData", "", token);
    EXPECT_NE(loaded.body.find(R"("value":)" + deepest + ","), std::string::npos);
    auto over = raw.Call("PUT", "/v1/cloudsave/items", R"({"items":{"saveData":)" + Nested(63, "7") + "}}", token);
    EXPECT_EQ(over.status, 400);
    // The admin document: its own object and 63 levels inside.
    EXPECT_EQ(raw.Call("PUT", "/v1/admin/permissionData", R"({"x":)" + Nested(63) + "}", k_AdminToken).status, 200);
    EXPECT_EQ(raw.Call("PUT", "/v1/admin/permissionData", R"({"x":)" + Nested(64) + "}", k_AdminToken).status, 400);
    EXPECT_EQ(raw.Call("GET", "/permissionData.json").status, 200);
}

namespace {

std::string Events(size_t count, const std::string& name = "flood", size_t paramBytes = 10) {
    json events = json::array();
    for (size_t i = 0; i < count; ++i) events.push_back({{"name", name}, {"params", {{"pad", std::string(paramBytes, 'p')}}}});
    return json{{"events", events}}.dump();
}

json Stats(RawApi& raw) { return raw.Call("GET", "/v1/admin/stats", "", k_AdminToken).json; }

// Polls the admin figures until `done` holds, for at most five seconds.
bool Eventually(RawApi& raw, const std::function<bool(const json&)>& done) {
    for (int i = 0; i < 100; ++i) {
        if (done(Stats(raw))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

TEST(HostileClientTest, AnalyticsFloodsAreLimitedPerAddressAndPerPlayer) {
    TestServer server([](server::ServerConfig& c) {
        c.analytics.eventsPerAddress = 50;
        c.analytics.eventsPerPlayer = 30;
        c.analytics.maxBatchBytes = 8 * 1024;
    });
    RawApi raw(server.url());
    std::string token = raw.SignUp("chatty");
    // The player's own bucket runs out first (30 events), and with it the address's share.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(raw.Call("POST", "/v1/analytics/events", Events(10), token).status, 202);
    auto limited = raw.Call("POST", "/v1/analytics/events", Events(10), token);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json.value("code", ""), "rate_limited");
    // Without a session the address's bucket still has 20, then no more.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(raw.Call("POST", "/v1/analytics/events", Events(10)).status, 202);
    EXPECT_EQ(raw.Call("POST", "/v1/analytics/events", Events(1)).status, 429);
    // A batch over its size is refused whole, whatever the buckets hold.
    auto big = raw.Call("POST", "/v1/analytics/events", Events(3, "big", 4000));
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.json.value("code", ""), "batch_too_large");
    EXPECT_EQ(Stats(raw)["analyticsEvents"], 50);
    // The buckets refill over the period.
    server.Advance(std::chrono::seconds(60));
    EXPECT_EQ(raw.Call("POST", "/v1/analytics/events", Events(10), token).status, 202);
}

TEST(HostileClientTest, TheEventTableStaysWithinItsSizeAndAge) {
    TestServer server([](server::ServerConfig& c) {
        c.analytics.eventsPerAddress = 0;
        c.analytics.eventsPerPlayer = 0;
        c.analytics.maxStoredBytes = 20000;
        c.analytics.retentionDays = 30;
        c.analytics.sweepEvery = std::chrono::seconds(1);
    });
    RawApi raw(server.url());
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(raw.Call("POST", "/v1/analytics/events", Events(10, "old", 400)).status, 202);  // about 200 KB
    EXPECT_TRUE(Eventually(raw, [](const json& s) { return s["analyticsBytes"].get<std::int64_t>() <= 20000; }))
        << Stats(raw).dump();
    EXPECT_GT(Stats(raw)["analyticsEvents"].get<int>(), 10);  // the newest are kept

    // A month on, the old events go by age; a new one stays.
    server.Advance(std::chrono::hours(24 * 31));
    ASSERT_EQ(raw.Call("POST", "/v1/analytics/events", Events(1, "fresh")).status, 202);
    EXPECT_TRUE(Eventually(raw, [](const json& s) { return s["analyticsEvents"] == 1; })) << Stats(raw).dump();
    EXPECT_EQ(Stats(raw)["analyticsByName"], json({{"fresh", 1}}));
}

TEST(HostileClientTest, ConditionalSavesFromTwoDevicesLoseNothing) {
    TestServer server;
    RawApi phone(server.url()), tablet(server.url());
    std::string first = phone.SignUp("two.devices");
    std::string second =
        tablet.Call("POST", "/v1/accounts/sign-in", json{{"username", "two.devices"}, {"password", "Secret.Pass1"}}.dump())
            .json["sessionToken"];
    auto save = [](RawApi& raw, const std::string& token, const json& value, std::int64_t expected) {
        return raw.Call("PUT", "/v1/cloudsave/items",
                        json{{"items", {{"saveData", value}}}, {"expectedVersions", {{"saveData", expected}}}}.dump(),
                        token);
    };
    // Version 0: only when nothing is stored yet.
    ASSERT_EQ(save(phone, first, "phone 1", 0).status, 200);
    auto late = save(tablet, second, "tablet 1", 0);
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.json.value("code", ""), "version_conflict");
    EXPECT_EQ(late.json["items"]["saveData"]["version"], 1);
    // Both read version 1; the first write wins, the second is told the version it missed.
    EXPECT_EQ(save(phone, first, "phone 2", 1).json["items"]["saveData"]["version"], 2);
    auto stale = save(tablet, second, "tablet 2", 1);
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.json["items"]["saveData"]["version"], 2);
    auto stored = tablet.Call("GET", "/v1/cloudsave/items?keys=saveData", "", second).json["items"]["saveData"];
    EXPECT_EQ(stored["value"], "phone 2");
    EXPECT_EQ(save(tablet, second, "tablet 2", 2).status, 200);
    // A refused save writes none of its keys; a save without versions writes whatever is stored.
    auto mixed = tablet.Call("PUT", "/v1/cloudsave/items",
                             R"({"items":{"saveData":"x","other":"y"},"expectedVersions":{"saveData":2}})", second);
    EXPECT_EQ(mixed.status, 409);
    EXPECT_TRUE(tablet.Call("GET", "/v1/cloudsave/items?keys=other", "", second).json["items"].empty());
    EXPECT_EQ(phone.Call("PUT", "/v1/cloudsave/items", R"({"items":{"saveData":"plain"}})", first).status, 200);
    // Versions that do not read are a 400, not a write.
    for (const char* bad : {R"({"items":{"saveData":1},"expectedVersions":{"saveData":"3"}})",
                            R"({"items":{"saveData":1},"expectedVersions":{"saveData":-1}})",
                            R"({"items":{"saveData":1},"expectedVersions":[3]})",
                            R"({"items":{"saveData":1},"expectedVersions":{"elsewhere":3}})"})
        EXPECT_EQ(phone.Call("PUT", "/v1/cloudsave/items", bad, first).status, 400) << bad;
}

TEST(HostileClientTest, ConcurrentIncrementsWithConditionalSavesAllLand) {
    TestServer server;
    RawApi setup(server.url());
    std::string token = setup.SignUp("counter");
    ASSERT_EQ(setup.Call("PUT", "/v1/cloudsave/items", R"({"items":{"count":0}})", token).status, 200);
    constexpr int k_Devices = 4, k_Increments = 15;
    std::atomic<int> conflicts{0}, failures{0};
    std::vector<std::thread> devices;
    for (int d = 0; d < k_Devices; ++d) {
        devices.emplace_back([&] {
            RawApi raw(server.url());
            for (int i = 0; i < k_Increments; ++i) {
                for (int attempt = 0; attempt < 200; ++attempt) {  // read, add one, write if unchanged
                    auto item = raw.Call("GET", "/v1/cloudsave/items?keys=count", "", token).json["items"]["count"];
                    json body{{"items", {{"count", item["value"].get<int>() + 1}}},
                              {"expectedVersions", {{"count", item["version"]}}}};
                    int status = raw.Call("PUT", "/v1/cloudsave/items", body.dump(), token).status;
                    if (status == 200) break;
                    if (status == 409) ++conflicts;
                    else ++failures;
                }
            }
        });
    }
    for (auto& device : devices) device.join();
    EXPECT_EQ(failures, 0);
    auto count = setup.Call("GET", "/v1/cloudsave/items?keys=count", "", token).json["items"]["count"];
    EXPECT_EQ(count["value"], k_Devices * k_Increments) << conflicts << " conflicts";
    EXPECT_EQ(count["version"], k_Devices * k_Increments + 1);
}

namespace {

std::string Credentials(const std::string& username, const std::string& password) {
    return json{{"username", username}, {"password", password}}.dump();
}

// Sends the same request from `count` threads at once; the statuses, in no order.
std::vector<int> AllAtOnce(const std::string& url, int count, const std::function<std::string(int)>& body,
                           const char* target = "/v1/accounts/sign-in") {
    std::vector<int> statuses(static_cast<size_t>(count));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            RawApi raw(url);
            ++ready;
            while (ready < count) std::this_thread::yield();
            int status = raw.Call("POST", target, body(i)).status;
            // Today's listener drops some of many connections opened at once; those come again.
            for (int retry = 0; status == 0 && retry < 5; ++retry) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                status = raw.Call("POST", target, body(i)).status;
            }
            statuses[static_cast<size_t>(i)] = status;
        });
    }
    for (auto& thread : threads) thread.join();
    return statuses;
}

}  // namespace

TEST(HostileClientTest, GuessesSentTogetherDoNotPassTheLimits) {
    {
        TestServer server([](server::ServerConfig& c) {
            c.threads = 24;  // every guess on a thread of its own
            c.rateLimits.failuresPerUsername = 3;
            c.rateLimits.firstDelay = std::chrono::seconds(60);
            c.rateLimits.attemptsPerAddress = 0;
        });
        RawApi(server.url()).SignUp("target");
        auto statuses = AllAtOnce(server.url(), 20, [](int i) { return Credentials("target", "Wrong.Pass" + std::to_string(i)); });
        // A guess whose answer was lost on the way and came again may have been counted twice,
        // so at most (not exactly) the limit got through.
        const auto passed = std::count(statuses.begin(), statuses.end(), 401);
        EXPECT_GE(passed, 1);
        EXPECT_LE(passed, 3);
        EXPECT_EQ(passed + std::count(statuses.begin(), statuses.end(), 429), 20) << testing::PrintToString(statuses);
    }
    TestServer server([](server::ServerConfig& c) {
        c.threads = 24;
        c.rateLimits.failuresPerUsername = 0;
        c.rateLimits.attemptsPerAddress = 5;
    });
    auto statuses = AllAtOnce(server.url(), 20, [](int i) { return Credentials("sprayed" + std::to_string(i), "Wrong.Pass1"); });
    const auto passed = std::count(statuses.begin(), statuses.end(), 401);
    EXPECT_GE(passed, 1);
    EXPECT_LE(passed, 5);
    EXPECT_EQ(passed + std::count(statuses.begin(), statuses.end(), 429), 20) << testing::PrintToString(statuses);
}

TEST(HostileClientTest, OverlongUsernamesAreRefusedBeforeTheyAreCounted) {
    TestServer server([](server::ServerConfig& c) {
        c.rateLimits.failuresPerUsername = 2;
        c.rateLimits.attemptsPerAddress = 3;
    });
    RawApi raw(server.url());
    const std::string huge(100 * 1024, 'u');
    for (int i = 0; i < 20; ++i) {
        auto answer = raw.Call("POST", "/v1/accounts/sign-in", Credentials(huge + std::to_string(i), "Wrong.Pass1"));
        ASSERT_EQ(answer.status, 400);
        EXPECT_EQ(answer.json.value("code", ""), "invalid_username");
    }
    // None of them took a place in the address's count.
    raw.SignUp("after.huge");
    EXPECT_EQ(raw.Call("POST", "/v1/accounts/sign-in", Credentials("after.huge", "Secret.Pass1")).status, 200);
}

TEST(HostileClientTest, FailedGuessesSlowTheUsernameDownWithGrowingWaits) {
    TestServer server([](server::ServerConfig& c) {
        c.rateLimits.failuresPerUsername = 2;
        c.rateLimits.firstDelay = std::chrono::seconds(10);
        c.rateLimits.longestDelay = std::chrono::seconds(40);
    });
    RawApi raw(server.url());
    raw.SignUp("owner");
    raw.SignUp("bystander");
    auto signIn = [&](const char* name, const char* password) { return raw.Call("POST", "/v1/accounts/sign-in", Credentials(name, password)); };
    EXPECT_EQ(signIn("owner", "Wrong.Pass1").status, 401);
    EXPECT_EQ(signIn("owner", "Wrong.Pass2").status, 401);
    // Each further attempt waits: 10 s, then 20 s, then 40 s (the longest) and no more.
    for (int wait : {10, 20, 40, 40}) {
        auto held = signIn("owner", "Secret.Pass1");
        ASSERT_EQ(held.status, 429);
        EXPECT_NE(held.json["message"].get<std::string>().find("wait " + std::to_string(wait) + " seconds"),
                  std::string::npos) << held.body;
        EXPECT_EQ(signIn("bystander", "Secret.Pass1").status, 200);  // nobody else is held up
        server.Advance(std::chrono::seconds(wait));
        EXPECT_EQ(signIn("owner", "Wrong.Pass3").status, 401);
    }
    // The owner is never locked out for longer than the longest wait.
    server.Advance(std::chrono::seconds(40));
    EXPECT_EQ(signIn("owner", "Secret.Pass1").status, 200);
    EXPECT_EQ(signIn("owner", "Wrong.Pass1").status, 401);  // and starts afresh
    EXPECT_EQ(signIn("owner", "Secret.Pass1").status, 200);
}

TEST(HostileClientTest, AForwardedAddressCountsOnlyFromATrustedProxy) {
    auto attempt = [](const std::string& url, const std::string& forwardedFor) {
        httplib::Client http(url);
        httplib::Headers headers{{"X-Forwarded-For", forwardedFor}};
        auto answer = http.Post("/v1/accounts/sign-in", headers, Credentials("nobody", "Wrong.Pass1"), "application/json");
        return answer ? answer->status : 0;
    };
    TestServer proxied([](server::ServerConfig& c) {
        c.rateLimits.attemptsPerAddress = 2;
        c.rateLimits.trustedProxies = {"127.0.0.1"};
    });
    EXPECT_EQ(attempt(proxied.url(), "198.51.100.1"), 401);
    EXPECT_EQ(attempt(proxied.url(), "198.51.100.1"), 401);
    EXPECT_EQ(attempt(proxied.url(), "198.51.100.1"), 429);
    EXPECT_EQ(attempt(proxied.url(), "198.51.100.2"), 401);  // another player behind the same proxy
    EXPECT_EQ(attempt(proxied.url(), "203.0.113.5, 198.51.100.1"), 429);  // the client's own part does not count

    TestServer direct([](server::ServerConfig& c) {
        c.rateLimits.attemptsPerAddress = 2;
        c.rateLimits.trustedProxies = {"10.1.2.3"};
    });
    EXPECT_EQ(attempt(direct.url(), "198.51.100.1"), 401);
    EXPECT_EQ(attempt(direct.url(), "198.51.100.2"), 401);
    EXPECT_EQ(attempt(direct.url(), "198.51.100.3"), 429);  // the header of an untrusted peer is ignored
}

TEST(HostileClientTest, ASignUpFloodLeavesTheOtherRequestsServed) {
    TestServer server([](server::ServerConfig& c) {
        c.hashCost = server::PasswordHasher::Cost::Interactive;  // the real cost: 64 MiB a hash
        c.hashThreads = 1;
        c.hashQueue = 2;
        c.rateLimits.attemptsPerAddress = 0;
    });
    RawApi reader(server.url());
    std::string token = reader.SignUp("reader");
    std::atomic<bool> flooding{true};
    std::atomic<int> reads{0}, badReads{0};
    std::thread reads_([&] {
        RawApi raw(server.url());
        while (flooding) {
            int status = raw.Call("GET", "/v1/leaderboards/Tarnwick/scores?limit=10", "", token).status;
            ++(status == 200 ? reads : badReads);
        }
    });
    auto statuses = AllAtOnce(server.url(), 12, [](int i) { return Credentials("flood" + std::to_string(i), "Secret.Pass1"); },
                              "/v1/accounts/sign-up");
    flooding = false;
    reads_.join();
    // Those over the pool's room are refused at once with a 503, the others are served.
    // (A sign-up that came again after a lost answer finds its name taken: it was created.)
    const auto created = std::count(statuses.begin(), statuses.end(), 201) + std::count(statuses.begin(), statuses.end(), 409);
    const auto busy = std::count(statuses.begin(), statuses.end(), 503);
    EXPECT_GE(created, 1);
    EXPECT_EQ(created + busy, 12);
    EXPECT_GE(busy, 1);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(badReads, 0);
}
