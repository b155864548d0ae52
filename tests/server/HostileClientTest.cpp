// A hostile client against the real server on loopback. At the HTTP level: sockets that sit,
// heads that drip, headers and bodies without end, encodings the service does not take,
// ambiguous framing. Above it: input built to crash the server, to fill its disk or memory,
// to get past its limits or to take other players' writes away. Each attack is bounded in
// count and time, and is refused or cut off while a normal client keeps being served.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/RawConnection.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

std::string Get(const std::string& target, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

std::string Put(const std::string& target, const std::string& token, const std::string& body,
                const std::string& extra = "") {
    return "PUT " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "\r\n" + body;
}

std::string Gzip(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A normal player's call on a connection of its own, with a deadline of a second.
int ServedWithinASecond(const TestServer& server) {
    RawConnection normal(server.port());
    normal.Send(Get("/v1/health"));
    return RawConnection::Status(normal.ReadAnswer(1s));
}

// `depth` arrays inside each other around `inner`.
std::string Nested(size_t depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

bool Alive(RawApi& raw) { return raw.Call("GET", "/v1/health").status == 200; }

}  // namespace

// --- Connections: idle, slow and too many

TEST(HostileClientTest, ThousandsOfIdleSocketsDoNotKeepANormalClientWaiting) {
    TestServer server([](server::ServerConfig& c) { c.keepAliveSeconds = 60; });
    std::vector<RawConnection> idle;
    idle.reserve(2000);
    for (int i = 0; i < 2000; ++i) {
        idle.emplace_back(server.port());
        if (i % 4 == 0) idle.back().Send("GET /v1/health HTTP/1.1\r\nHo");  // half a head, then nothing
    }
    EXPECT_EQ(ServedWithinASecond(server), 200);
    RawApi raw(server.url());
    EXPECT_FALSE(raw.SignUp("among.idlers").empty());
}

TEST(HostileClientTest, PastTheConnectionCapTheLongestIdleConnectionMakesRoom) {
    TestServer server([](server::ServerConfig& c) {
        c.connections.maxConnections = 8;
        c.keepAliveSeconds = 60;
    });
    std::vector<RawConnection> idle;
    for (int i = 0; i < 8; ++i) {
        idle.emplace_back(server.port());
        std::this_thread::sleep_for(5ms);  // so that the first is the longest idle
    }
    EXPECT_EQ(ServedWithinASecond(server), 200);
    EXPECT_TRUE(idle.front().ClosesWithin(2s));
    EXPECT_FALSE(idle.back().ClosesWithin(100ms));
}

TEST(HostileClientTest, SlowOrStalledRequestsAreCutOffAtTheirDeadline) {
    TestServer server([](server::ServerConfig& c) {
        c.keepAliveSeconds = 1;
        c.connections.headTimeout = 1s;
        c.connections.bodyTimeout = 1s;
    });
    RawApi raw(server.url());
    const std::string token = raw.SignUp("slow.poke");
    struct Case {
        const char* what;
        std::string start;  // sent at once
        bool drip;          // then one header byte every 100 ms
    };
    const Case cases[] = {
        {"a socket that never sends", "", false},
        {"a head that drips", "GET /v1/health HTTP/1.1\r\n", true},
        {"a body that stalls", "PUT /v1/cloudsave/items HTTP/1.1\r\nAuthorization: Bearer " + token +
                                   "\r\nContent-Length: 100\r\n\r\n{\"items\":", false},
    };
    for (const auto& c : cases) {
        RawConnection client(server.port());
        client.Send(c.start);
        bool closed = false;
        const auto giveUp = std::chrono::steady_clock::now() + 4s;
        while (!closed && std::chrono::steady_clock::now() < giveUp) {
            if (c.drip) client.Send("X");  // fails once the server has cut it off
            closed = client.ClosesWithin(100ms);
        }
        EXPECT_TRUE(closed) << c.what << " was held past its deadline";
    }
    EXPECT_EQ(ServedWithinASecond(server), 200);
}

// --- Request heads, framing and routing

TEST(HostileClientTest, TooManyOrTooLongHeadersAreRefusedAtTheCap) {
    TestServer server;
    auto headers = [](int count) {
        std::string fields;
        for (int i = 0; i < count; ++i) fields += "X-" + std::to_string(i) + ": a\r\n";
        return fields;
    };
    const std::pair<const char*, std::string> heads[] = {
        {"150 short headers, well under the size cap", Get("/v1/health", headers(150))},
        {"20,000 headers", Get("/v1/health", headers(20000))},
        {"one 100 KB header", Get("/v1/health", "X-Long: " + std::string(100000, 'a') + "\r\n")},
        {"a 100 KB target", Get("/v1/health?" + std::string(100000, 'a'))},
    };
    for (const auto& [what, head] : heads) {
        RawConnection client(server.port());
        client.Send(head);  // the server may close before all of it is sent
        std::string answer = client.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), 431) << what;
        EXPECT_EQ(json::parse(RawConnection::Body(answer), nullptr, false).value("code", ""), "headers_too_large") << what;
    }
    // A normal number of headers is fine.
    RawConnection client(server.port());
    client.Send(Get("/v1/health", headers(50)));
    EXPECT_EQ(RawConnection::Status(client.ReadAnswer()), 200);
}

TEST(HostileClientTest, AmbiguousFramingIsRefused) {
    TestServer server;
    RawApi raw(server.url());
    const std::string token = raw.SignUp("smuggler");
    const std::string start = "PUT /v1/cloudsave/items HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n";
    const std::string chunk = "1e\r\n{\"items\":{\"saveData\":\"both\"}}\r\n0\r\n\r\n";
    const std::pair<std::string, int> heads[] = {
        {"Content-Length: 37\r\nTransfer-Encoding: chunked\r\n", 400},
        {"Transfer-Encoding: chunked\r\nContent-Length: 37\r\n", 400},
        {"Content-Length: 37\r\nContent-Length: 38\r\n", 400},
        {"Transfer-Encoding: gzip, chunked\r\n", 501},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", 400},
    };
    for (const auto& [fields, status] : heads) {
        RawConnection client(server.port());
        client.Send(start + fields + "\r\n" + chunk);
        std::string answer = client.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), status) << fields;
        // Nothing after a refused head is taken for a request of its own.
        EXPECT_TRUE(client.ClosesWithin(2s)) << fields;
    }
    EXPECT_TRUE(raw.Call("GET", "/v1/cloudsave/items?keys=saveData", "", token).json["items"].empty());
}

TEST(HostileClientTest, WrongMethodsGet405WithAllowAndUnknownPaths404) {
    TestServer server;
    RawApi raw(server.url());
    const std::string token = raw.SignUp("router");
    struct Case {
        const char* method;
        const char* target;
        int status;
        const char* allow;
    };
    const Case cases[] = {
        {"DELETE", "/v1/cloudsave/items", 405, "GET, HEAD, PUT"},
        {"POST", "/permissionData.json", 405, "GET, HEAD"},
        {"GET", "/v1/accounts/sign-in", 405, "POST"},
        {"PATCH", "/v1/leaderboards/Tarnwick/scores", 405, "GET, HEAD, POST"},
        {"PUT", "/v1/admin/leaderboards/Tarnwick/reset", 405, "POST"},
        {"GET", "/v1/nothing/here", 404, ""},
        {"GET", "/v1/health/", 404, ""},
        {"GET", "/v1/leaderboards//scores", 404, ""},
        {"GET", "/v1/leaderboards/Tarnwick/scores/me/more", 404, ""},
        // Path segments are percent-decoded: "Tarn%77ick" is the board "Tarnwick".
        {"GET", "/v1/leaderboards/Tarn%77ick/scores/me", 404, ""},
        {"GET", "/v1/leaderboards/Tarn%77ick/scores", 200, ""},
    };
    for (const auto& c : cases) {
        RawConnection client(server.port());
        client.Send(std::string(c.method) + " " + c.target + " HTTP/1.1\r\nAuthorization: Bearer " + token +
                    "\r\nContent-Length: 0\r\n\r\n");
        std::string answer = client.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), c.status) << c.method << " " << c.target;
        EXPECT_EQ(RawConnection::HeaderValue(answer, "Allow"), c.allow) << c.method << " " << c.target;
        EXPECT_TRUE(json::parse(RawConnection::Body(answer), nullptr, false).contains("code") || c.status == 200)
            << c.target;
    }
    // The own entry that is missing is the handler's 404, not the router's.
    auto own = raw.Call("GET", "/v1/leaderboards/Tarn%77ick/scores/me", "", token);
    EXPECT_EQ(own.json["code"], "entry_not_found");
}

TEST(HostileClientTest, TheBearerSchemeIsMatchedInAnyLetterCase) {
    TestServer server;
    RawApi raw(server.url());
    const std::string token = raw.SignUp("casual");
    const std::pair<std::string, int> schemes[] = {
        {"Bearer", 200}, {"bearer", 200}, {"BEARER", 200}, {"bEaReR", 200}, {"Basic", 401}, {"Bearer2", 401}};
    for (const auto& [scheme, status] : schemes) {
        RawConnection client(server.port());
        client.Send(Get("/v1/accounts/me", "authorization: " + scheme + " " + token + "\r\n"));
        EXPECT_EQ(RawConnection::Status(client.ReadAnswer()), status) << scheme;
    }
}

TEST(HostileClientTest, EveryAnswerCarriesExactlyOneCacheControl) {
    TestServer server;
    const std::pair<std::string, std::string> expected[] = {
        {"/permissionData.json", "no-cache"}, {"/v1/health", "no-store"}, {"/v1/nothing", "no-store"}};
    for (const auto& [target, value] : expected) {
        RawConnection client(server.port());
        client.Send(Get(target));
        std::string answer = client.ReadAnswer();
        EXPECT_EQ(RawConnection::CountHeader(answer, "Cache-Control"), 1) << target << "\n" << answer;
        EXPECT_EQ(RawConnection::HeaderValue(answer, "Cache-Control"), value) << target;
    }
}

TEST(HostileClientTest, OneConnectionCarriesRequestsInTurnAndWaitsForContinue) {
    TestServer server;
    RawApi raw(server.url());
    const std::string token = raw.SignUp("pipeliner");
    RawConnection client(server.port());
    // Two requests in one write come back as two answers, in order.
    client.Send(Put("/v1/cloudsave/items", token, R"({"items":{"a":1}})") + Get("/v1/health"));
    EXPECT_EQ(RawConnection::Status(client.ReadAnswer()), 200);
    std::string second = client.ReadAnswer();
    EXPECT_EQ(RawConnection::Status(second), 200);
    EXPECT_EQ(json::parse(RawConnection::Body(second), nullptr, false).value("status", ""), "ok");

    // A client that asks first gets "100 Continue" before it sends the body.
    const std::string body = R"({"items":{"b":2}})";
    std::string withBody = Put("/v1/cloudsave/items", token, body, "Expect: 100-continue\r\n");
    client.Send(withBody.substr(0, withBody.size() - body.size()));
    EXPECT_EQ(RawConnection::Status(client.ReadAnswer()), 100);
    client.Send(body);
    EXPECT_EQ(RawConnection::Status(client.ReadAnswer()), 200);

    // HTTP/1.0 closes after its answer unless it asks to keep the connection.
    client.Send("GET /v1/health HTTP/1.0\r\n\r\n");
    std::string old = client.ReadAnswer();
    EXPECT_EQ(RawConnection::Status(old), 200);
    EXPECT_EQ(RawConnection::HeaderValue(old, "Connection"), "close");
    EXPECT_TRUE(client.ClosesWithin(2s));
}

// --- Bodies: size, encoding and nesting

TEST(HostileClientTest, AChunkedBodyIsStoppedAtTheLimitWithoutWaitingForItsEnd) {
    TestServer server([](server::ServerConfig& c) { c.limits.maxBodyBytes = 64 * 1024; });
    RawApi raw(server.url());
    const std::string token = raw.SignUp("chunky");
    const std::string head = "PUT /v1/cloudsave/items HTTP/1.1\r\nAuthorization: Bearer " + token +
                             "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::string smallChunks;
    for (int i = 0; i < 20; ++i) smallChunks += "1000\r\n" + std::string(0x1000, ' ') + "\r\n";  // 80 KB, no end
    const std::pair<const char*, std::string> bodies[] = {
        {"small chunks past the limit", smallChunks},
        {"one chunk that claims a gigabyte", "40000000\r\n" + std::string(1000, ' ')},
    };
    for (const auto& [what, body] : bodies) {
        RawConnection client(server.port());
        client.Send(head + body);  // and never the last chunk
        EXPECT_EQ(RawConnection::Status(client.ReadAnswer()), 413) << what;
    }
    // Under the limit, chunked bodies are read as any other.
    const std::string save = R"({"items":{"saveData":"chunked"}})";
    RawConnection client(server.port());
    char size[16];
    std::snprintf(size, sizeof size, "%zx", save.size());
    client.Send(head + size + "\r\n" + save + "\r\n0\r\n\r\n");
    EXPECT_EQ(RawConnection::Status(client.ReadAnswer()), 200);
    EXPECT_EQ(raw.Call("GET", "/v1/cloudsave/items?keys=saveData", "", token).json["items"]["saveData"]["value"],
              "chunked");
}

TEST(HostileClientTest, OnlyUncompressedBodiesAreTaken) {
    TestServer server;
    RawApi raw(server.url());
    const std::string token = raw.SignUp("squeezer");
    // 16 MB of JSON text that inflates from some 16 KB.
    const std::string bomb = Gzip(R"({"items":{"saveData":")" + std::string(16 << 20, 'a') + R"("}})");
    ASSERT_LT(bomb.size(), 64u * 1024);
    const std::string plain = R"({"items":{"saveData":"plain"}})";
    struct Case {
        std::string encoding;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"gzip", bomb, 415},
        {"deflate", bomb, 415},
        {"br", plain, 415},
        {"identity, gzip", bomb, 415},
        {"identity", plain, 200},
    };
    for (const auto& c : cases) {
        RawConnection client(server.port());
        client.Send(Put("/v1/cloudsave/items", token, c.body, "Content-Encoding: " + c.encoding + "\r\n"));
        EXPECT_EQ(RawConnection::Status(client.ReadAnswer()), c.status) << c.encoding;
    }
    auto stored = raw.Call("GET", "/v1/cloudsave/items?keys=saveData", "", token).json["items"]["saveData"]["value"];
    EXPECT_EQ(stored, "plain");
}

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

// --- Analytics: rate and retention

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

// --- Cloud saves from several devices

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

// --- Sign-in limits and sign-up floods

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
            // A connection lost in the burst (a full listen queue) comes again.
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
            c.threads = 24;  // every guess on a worker of its own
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
    // The field's name in any letter case, and a list over several lines read in order.
    auto raw = [&](const std::string& fields) {
        const std::string body = Credentials("nobody", "Wrong.Pass1");
        RawConnection client(proxied.port());
        client.Send("POST /v1/accounts/sign-in HTTP/1.1\r\nContent-Type: application/json\r\n" + fields +
                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        return RawConnection::Status(client.ReadAnswer());
    };
    EXPECT_EQ(raw("x-forwarded-for: 198.51.100.2\r\n"), 401);
    EXPECT_EQ(raw("X-FORWARDED-FOR: 198.51.100.2\r\n"), 429);
    EXPECT_EQ(raw("X-Forwarded-For: 198.51.100.3\r\nx-forwarded-for: 198.51.100.1\r\n"), 429);
    EXPECT_EQ(raw("X-Forwarded-For: 198.51.100.1\r\nx-forwarded-for: 198.51.100.3\r\n"), 401);

    TestServer direct([](server::ServerConfig& c) {
        c.rateLimits.attemptsPerAddress = 2;
        c.rateLimits.trustedProxies = {"10.1.2.3"};
    });
    EXPECT_EQ(attempt(direct.url(), "198.51.100.1"), 401);
    EXPECT_EQ(attempt(direct.url(), "198.51.100.2"), 401);
    EXPECT_EQ(attempt(direct.url(), "198.51.100.3"), 429);  // the header of an untrusted peer is ignored
}

TEST(HostileClientTest, ASignUpFloodLeavesTheOtherRequestsServed) {
    struct Case {
        const char* what;
        unsigned threads, hashThreads, hashQueue;
    };
    const Case cases[] = {
        {"a small hash pool", 8, 1, 2},
        // Each sign-up waits for its hash on a worker: with the default queue, the waiting ones
        // would take both workers and the reads would queue behind them.
        {"a queue longer than the workers", 2, 2, 16},
    };
    for (const auto& c : cases) {
        TestServer server([&](server::ServerConfig& config) {
            config.hashCost = server::PasswordHasher::Cost::Interactive;  // the real cost: 64 MiB a hash
            config.threads = c.threads;
            config.hashThreads = c.hashThreads;
            config.hashQueue = c.hashQueue;
            config.rateLimits.attemptsPerAddress = 0;
        });
        RawApi reader(server.url());
        std::string token = reader.SignUp("reader");
        std::atomic<bool> flooding{true};
        std::atomic<int> reads{0}, badReads{0};
        std::thread readsThread([&] {
            RawApi raw(server.url());
            while (flooding) {
                int status = raw.Call("GET", "/v1/leaderboards/Tarnwick/scores?limit=10", "", token).status;
                ++(status == 200 ? reads : badReads);
            }
        });
        auto statuses = AllAtOnce(server.url(), 12, [](int i) { return Credentials("flood" + std::to_string(i), "Secret.Pass1"); },
                                  "/v1/accounts/sign-up");
        flooding = false;
        readsThread.join();
        // Those over the pool's room are refused at once with a 503, the others are served.
        // (A sign-up that came again after a lost answer finds its name taken: it was created.)
        const auto created = std::count(statuses.begin(), statuses.end(), 201) + std::count(statuses.begin(), statuses.end(), 409);
        const auto busy = std::count(statuses.begin(), statuses.end(), 503);
        EXPECT_GE(created, 1) << c.what;
        EXPECT_EQ(created + busy, 12) << c.what;
        EXPECT_GE(busy, 1) << c.what;
        EXPECT_GT(reads, 0) << c.what;
        EXPECT_EQ(badReads, 0) << c.what;
    }
}
