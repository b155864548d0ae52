// The GET client used for the remote permission document: result state, status code,
// error text and body, by polling or by awaiting.

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "platform/http/WebRequest.h"
#include "tests/support/TestDevice.h"

using namespace tarnwick_test;
using platform::WebRequest;

TEST(WebRequestTest, FetchesThePermissionDocument) {
    TestServer server;
    WebRequest request(server.url() + "/permissionData.json");
    EXPECT_FALSE(request.isDone());
    // InProgress is also the state before anything is sent, so it does not tell whether a request
    // is under way.
    EXPECT_EQ(request.result(), WebRequest::Result::InProgress);
    Await(request.SendAsync());
    EXPECT_TRUE(request.isDone());
    EXPECT_EQ(request.result(), WebRequest::Result::Success);
    EXPECT_EQ(request.responseCode(), 200);
    EXPECT_TRUE(request.error().empty());
    auto document = nlohmann::json::parse(request.text());
    EXPECT_EQ(document["enableStore"], true);
    EXPECT_EQ(document["msgMainMenu"], "");
}

TEST(WebRequestTest, PollingUntilDoneGivesTheSameAnswer) {
    TestServer server;
    WebRequest request(server.url() + "/permissionData.json");
    // Returns without waiting for the answer, so progress has to be polled through isDone.
    request.SendWebRequest();
    request.SendWebRequest();  // a second send is ignored
    // At most 500 waits of 5 ms, about 2.5 seconds, so a request that never finishes fails the
    // assertion below and does not hang the test.
    for (int i = 0; i < 500 && !request.isDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(request.isDone());
    EXPECT_EQ(request.responseCode(), 200);
    EXPECT_FALSE(request.text().empty());
}

TEST(WebRequestTest, FailuresReportTheirKindCodeAndText) {
    TestServer server;
    std::string live = server.url();
    std::string dead;
    {
        TestServer gone;
        // The address is copied out before the scope ends the server. What remains is a
        // well-formed url whose server has gone.
        dead = gone.url();
    }
    struct Case {
        std::string url;
        WebRequest::Result result;
        long code;
        std::string errorPart;
    };
    // The rows cover three ways to fail. A server that answers with an error status gives
    // ProtocolError and that status. No connection gives ConnectionError, and an address that is
    // not http gives DataProcessingError, both with code 0 because no answer came.
    const Case cases[] = {
        {live + "/nothing.json", WebRequest::Result::ProtocolError, 404, "404 Not Found"},
        {dead + "/permissionData.json", WebRequest::Result::ConnectionError, 0, "Connection"},
        {"ftp://example.invalid/x", WebRequest::Result::DataProcessingError, 0, "not an http"},
    };
    for (const auto& c : cases) {
        WebRequest request(c.url, std::chrono::milliseconds(500));
        // Awaiting ends normally even when the request fails. The outcome is read from the request
        // and is not thrown.
        Await(request.SendAsync());
        EXPECT_EQ(request.result(), c.result) << c.url;
        EXPECT_EQ(request.responseCode(), c.code) << c.url;
        EXPECT_NE(request.error().find(c.errorPart), std::string::npos) << request.error();
    }
}

TEST(WebRequestTest, DroppingARequestInFlightIsSafe) {
    TestServer server;
    // Each request is destroyed at the end of its turn, possibly before its answer has arrived.
    for (int i = 0; i < 10; ++i) {
        WebRequest request(server.url() + "/permissionData.json");
        request.SendWebRequest();
    }
    // Leaves time for work still running after the requests were dropped, while the server is
    // still there to answer it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The document may move: the GET follows the redirect, while the game server's own client
// hands a redirect back as the answer it is.
TEST(WebRequestTest, FollowsARedirectOfTheDocument) {
    TestServer server;
    httplib::Server moved;
    const std::string target = server.url() + "/permissionData.json";
    // The handler refers to target and does not copy it, so target must live until the serving
    // thread has ended. set_redirect answers with 302 unless told otherwise.
    moved.Get("/old.json", [&](const httplib::Request&, httplib::Response& response) { response.set_redirect(target); });
    // Binding comes before the thread starts, so the port is already known when the url is put
    // together.
    int port = moved.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped and so needs its own thread. The loop
    // below waits until it is really serving before any request is sent.
    std::thread serving([&] { moved.listen_after_bind(); });
    while (!moved.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    WebRequest request(base + "/old.json");
    Await(request.SendAsync());
    EXPECT_EQ(request.result(), WebRequest::Result::Success);
    // The 200 is the status of the final document. The redirect on the way leaves no trace in the
    // result.
    EXPECT_EQ(request.responseCode(), 200);
    EXPECT_EQ(nlohmann::json::parse(request.text())["enableStore"], true);

    {
        platform::HttpClient api(base, {});  // closes its kept-open connection before the stop
        platform::HttpResponse answer = api.Send(platform::HttpRequest("GET", "/old.json"));
        // The same address through HttpClient ends at the first answer, and a redirect counts as
        // ProtocolError there because it is not a success status.
        EXPECT_EQ(answer.result, platform::HttpResult::ProtocolError);
        EXPECT_EQ(answer.status, 302);
    }

    moved.stop();
    // stop makes listen_after_bind return, so the join can finish. A thread destroyed without
    // being joined would end the whole program.
    serving.join();
}
