// Clients that do not play fair at the HTTP level: sockets that sit, heads that drip, headers
// and bodies without end, encodings the service does not take, ambiguous framing. Each is
// refused or cut off while a normal client keeps being served.

#include <gtest/gtest.h>
#include <zlib.h>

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

}  // namespace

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
