/*
 * Tests the messaging service and the server's push interface together, without a game around
 * them. A Phone is one simulated device whose handlers store the tokens and messages it receives;
 * PushService supplies the server and an HTTP client for operators. Handlers run only while Until
 * works through the main thread's queue, so a test must wait with it before reading what a Phone
 * has collected. Where the server's own answers matter, tests skip the Phone and call the
 * interface directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/async/MainThreadQueue.h"
#include "platform/push/PushMessaging.h"
#include "tests/support/RawApi.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using Json = nlohmann::json;

namespace {

// One device's messaging service, collecting what it raises on the main thread.
struct Phone {
    // Must stay above the messaging service, which is constructed from this device's services and
    // has to be destroyed before them.
    TestDevice device;
    platform::PushMessaging push{device.services};
    std::vector<platform::PushMessage> messages;
    std::vector<std::string> tokens;

    explicit Phone(const std::string& url) : device(url) {}
    // Separate from the constructor so that a test can sign a player up first. The wait is set
    // before any handler is added, because adding handlers is what sets the service running. The
    // handlers capture this Phone, so it must stay where it is.
    void Start() {
        push.SetWait(std::chrono::milliseconds(2000));
        push.AddTokenReceived([this](auto&, const platform::TokenReceivedEventArgs& e) { tokens.push_back(e.token); });
        push.AddMessageReceived([this](auto&, const platform::MessageReceivedEventArgs& e) { messages.push_back(e.message); });
    }
};

template <class Done>
bool Until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The deadline uses the steady clock, which a change of the system time cannot move. Both
    // phones of a test are served by the same queue, so one loop delivers for both.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end)
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(10));
    return done();
}

struct PushService : ::testing::Test {
    TestServer server;
    RawApi admin{server.url()};

    // Returns the answer instead of asserting on it, since several tests expect a refusal.
    RawAnswer Send(const Json& message, const std::string& token = k_AdminToken) {
        return admin.Call("POST", "/v1/admin/push", message.dump(), token);
    }
};

}  // namespace

TEST_F(PushService, AMessageToOnePlayerReachesOnlyThatPlayersDevice) {
    Phone alice(server.url()), bob(server.url());
    alice.device.SignUp("alice");
    bob.device.SignUp("bob");
    alice.Start();
    bob.Start();
    // A device can be reached only once it is registered, and the token is the sign of that;
    // sending earlier could find no device.
    ASSERT_TRUE(Until([&] { return alice.tokens.size() == 1 && bob.tokens.size() == 1; }));
    EXPECT_NE(alice.tokens[0], bob.tokens[0]);

    RawAnswer sent = Send({{"playerId", alice.device.auth.playerId()},
                           {"notification", {{"title", "Hi"}, {"body", "Run!"}, {"android", {{"channelId", "news"}}}}},
                           {"link", "https://tarnwick.example/event"},
                           {"data", {{"b", "2"}, {"a", "1"}}}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    // The server reports how many devices it addressed: one, although two are registered.
    EXPECT_EQ(sent.json["devices"], 1);
    ASSERT_TRUE(Until([&] { return alice.messages.size() == 1; }));
    const platform::PushMessage& got = alice.messages[0];
    ASSERT_TRUE(got.notification);
    EXPECT_EQ(got.notification->title, "Hi");
    EXPECT_EQ(got.notification->body, "Run!");
    ASSERT_TRUE(got.notification->android);
    EXPECT_EQ(got.notification->android->channelId, "news");
    EXPECT_EQ(got.link, "https://tarnwick.example/event");
    // The entries were sent as b, a; a map compares them regardless of that order.
    EXPECT_EQ(got.data, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));

    // A message to all reaches both; the earlier one is not delivered twice.
    ASSERT_EQ(Send({{"all", true}, {"data", {{"k", "v"}}}}).status, 200);
    // Alice ends with 1 + 1 = 2 messages. Bob's single one shows that the message for her never
    // came to him.
    ASSERT_TRUE(Until([&] { return alice.messages.size() == 2 && bob.messages.size() == 1; }));
    // A message with data alone arrives with no notification at all rather than an empty one.
    EXPECT_FALSE(bob.messages[0].notification);
}

TEST_F(PushService, OperatorsSendsAreCheckedAndDeviceWaitsNeedAKnownToken) {
    struct Case {
        const char* name;
        Json body;
        std::string token;
        int status;
    };
    // The first two rows fail on the token and get 401 with a body that would otherwise be valid.
    // The rest carry the right token, so their 400 can come only from the body. Exactly one target
    // is required: neither none nor both will do.
    const Case cases[] = {
        {"no admin token", {{"all", true}}, "", 401},
        {"a wrong admin token", {{"all", true}}, "not-the-token", 401},
        {"no target", {{"data", {{"a", "1"}}}}, k_AdminToken, 400},
        {"both targets", {{"all", true}, {"playerId", "p"}}, k_AdminToken, 400},
        {"a data value that is not text", {{"all", true}, {"data", {{"a", 1}}}}, k_AdminToken, 400},
        {"a title that is not text", {{"all", true}, {"notification", {{"title", 5}}}}, k_AdminToken, 400},
        // An operator's slip is refused by name rather than sent without what was meant.
        {"a title beside the notification", {{"all", true}, {"title", "Night"}}, k_AdminToken, 400},
        {"a misspelt member of the notification", {{"all", true}, {"notification", {{"titel", "Night"}}}}, k_AdminToken, 400},
        {"an unknown member of its android part",
         {{"all", true}, {"notification", {{"android", {{"channel", "news"}}}}}}, k_AdminToken, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(c.body, c.token).status, c.status);
    }
    // Devices identify themselves with their registration token, and both a missing and an
    // invented one are refused. A wait of 0 keeps the requests from lingering if they were ever
    // accepted.
    EXPECT_EQ(admin.Call("GET", "/v1/push/messages?waitMs=0").status, 401);
    EXPECT_EQ(admin.Call("GET", "/v1/push/messages?waitMs=0", "", "made-up").status, 401);
}

TEST_F(PushService, AWaitAnswersAsSoonAsAMessageIsQueuedAndAFullQueueKeepsTheNewest) {
    // The device is registered by a plain request, so no running service fetches its messages and
    // the queue can fill up.
    RawAnswer registered = admin.Call("POST", "/v1/push/devices", "{}");
    ASSERT_EQ(registered.status, 200);
    std::string token = registered.json["registrationToken"];
    // An empty queue answers an empty list once the wait is over.
    RawAnswer empty = admin.Call("GET", "/v1/push/messages?waitMs=100", "", token);
    ASSERT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.json["messages"].empty());

    // A queue holds 100 messages, so 105 sends push out the oldest five, numbers 0 to 4. What is
    // left runs from 5 at index 0 to 104 at index 99, still in the order of sending.
    for (int i = 0; i < 105; ++i) ASSERT_EQ(Send({{"all", true}, {"data", {{"n", std::to_string(i)}}}}).status, 200);
    RawAnswer full = admin.Call("GET", "/v1/push/messages?waitMs=0", "", token);
    ASSERT_EQ(full.status, 200);
    ASSERT_EQ(full.json["messages"].size(), 100u);
    EXPECT_EQ(full.json["messages"][0]["data"]["n"], "5");
    EXPECT_EQ(full.json["messages"][99]["data"]["n"], "104");
}

TEST_F(PushService, ShutdownEndsAWaitInFlightAtOnce) {
    Phone phone(server.url());
    phone.Start();
    // Start has set 2 seconds; a wait begun with this value would outlast the 10-second limit
    // below unless it was cancelled.
    phone.push.SetWait(std::chrono::milliseconds(30000));
    // The token shows that registration is over, so the shutdown does not merely interrupt that
    // step.
    ASSERT_TRUE(Until([&] { return phone.tokens.size() == 1; }));
    auto before = std::chrono::steady_clock::now();
    phone.push.Shutdown();
    // The wait on the server would last 30 s; the cancelled one ends well before.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_FALSE(phone.push.isRunning());
}

// The three results separate the causes: a server that answers, an address where nothing listens,
// and services that were never given an address. None of the failures throws; the status is the
// whole report.
TEST_F(PushService, TheDependencyCheckIsAvailableOnlyWhenTheServerAnswers) {
    Phone reachable(server.url());
    EXPECT_EQ(Await(reachable.push.CheckAndFixDependenciesAsync()), platform::DependencyStatus::Available);
    Phone away("http://127.0.0.1:1");
    EXPECT_EQ(Await(away.push.CheckAndFixDependenciesAsync()), platform::DependencyStatus::UnavailableUnreachable);
    platform::PlatformServices bare;  // never pointed at a server
    platform::PushMessaging unconfigured(bare);
    EXPECT_EQ(Await(unconfigured.CheckAndFixDependenciesAsync()), platform::DependencyStatus::UnavailableNotConfigured);
}
