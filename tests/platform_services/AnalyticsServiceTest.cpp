// The analytics client: standard and custom events reach the server in batches, with or
// without a signed-in player, and survive a server that cannot be reached.

#include <gtest/gtest.h>

#include "tests/support/TestDevice.h"

using namespace tarnwick_test;
using nlohmann::json;

namespace {

// Asks the server itself through the admin endpoint, so tests compare what arrived and not what
// the client believes it sent. A status other than 200 is recorded as a failure, but the answer is
// still returned.
json Stats(TestServer& server) {
    RawApi raw(server.url());
    auto answer = raw.Call("GET", "/v1/admin/stats", "", k_AdminToken);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json;
}

}  // namespace

TEST(AnalyticsServiceTest, StandardAndCustomEventsArriveUnderTheirNames) {
    TestServer server;
    TestDevice device(server.url());
    device.SignUp("counted");
    auto& analytics = device.analytics;
    analytics.GameStarted({{"theme", "Day"}, {"character", "Quillan"}, {"Headaccessory", "none"}});
    analytics.LevelUp(3);
    analytics.GameOver({{"coins", 12}, {"distance", 130.5f}, {"obstacle", "Barrier"}});
    platform::AnalyticsService::ItemTransaction item;
    item.currencyType = platform::AnalyticsService::CurrencyType::Soft;
    item.transactionContext = "gameplay";
    item.amount = 12;
    item.itemId = "fishbone";
    item.balance = 25012;
    item.itemType = "consumable";
    item.level = "3";
    item.transactionId = "0f8fad5b-d9cb-469f-a165-70867728950e";
    analytics.ItemAcquired(item);
    // The same transaction is sent both ways; the two events are told apart by their names in the
    // statistics.
    analytics.ItemSpent(item);
    analytics.StoreOpened(platform::AnalyticsService::CurrencyType::Soft);
    analytics.FirstInteraction("start_button_pressed");
    analytics.CustomData("user_end_session", {{"force_exit", true}, {"timer", 61.25f}});
    // One waiting event for each of the eight calls above. A full batch leaves without a flush, so
    // this count relies on k_BatchSize being larger than the number of calls.
    EXPECT_EQ(analytics.pendingCount(), 8u);
    Await(analytics.FlushAsync());
    EXPECT_EQ(analytics.pendingCount(), 0u);

    json byName = Stats(server)["analyticsByName"];
    // A name the server never counted reads as 0, so a missing event fails the comparison instead
    // of throwing.
    for (const char* name : {"gameStarted", "levelUp", "gameOver", "itemAcquired", "itemSpent", "storeOpened",
                             "firstInteraction", "user_end_session"})
        EXPECT_EQ(byName.value(name, 0), 1) << name;
}

TEST(AnalyticsServiceTest, FullBatchesGoOutByThemselvesAndEventsBeforeSignInAreAccepted) {
    TestServer server;
    TestDevice device(server.url());
    // There is no SignUp in this test, so the batch goes out without a player.
    for (size_t i = 0; i < platform::AnalyticsService::k_BatchSize; ++i) device.analytics.CustomData("tick");
    // The full batch is on its way without a flush; wait for it to land.
    for (int i = 0; i < 200 && device.analytics.pendingCount() > 0; ++i)
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(10));
    // An empty queue does not yet mean that the request has finished, so sending is waited for
    // separately. Both loops are bounded to 200 rounds, which lets a stuck batch fail the test
    // instead of hanging it.
    for (int i = 0; i < 200 && device.analytics.isSending(); ++i)
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(10));
    EXPECT_FALSE(device.analytics.isSending());
    EXPECT_EQ(Stats(server)["analyticsEvents"], platform::AnalyticsService::k_BatchSize);
}

TEST(AnalyticsServiceTest, EventsWaitWhileTheServerCannotBeReached) {
    std::string url;
    {
        // Destroyed at the end of this scope; only its address is kept, and no server answers
        // there any more.
        TestServer gone;
        url = gone.url();
    }
    TestDevice device(url, {std::chrono::milliseconds(300), std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
    device.analytics.CustomData("offline_event");
    Failure failure = FailureOf(device.analytics.FlushAsync());
    EXPECT_EQ(failure.kind, "request");
    EXPECT_EQ(failure.code, 0);
    // A failed flush keeps the event in the queue, so it is not lost.
    EXPECT_EQ(device.analytics.pendingCount(), 1u);
}

TEST(AnalyticsServiceTest, EventsOfAnEndedSessionStillCount) {
    TestServer server([](server::ServerConfig& c) { c.sessionLifetime = std::chrono::hours(1); });
    TestDevice device(server.url());
    device.SignUp("lapsed");
    // Moves the server's clock two hours on, past the one-hour session, without any real waiting.
    server.Advance(std::chrono::hours(2));
    device.analytics.CustomData("after_expiry");
    Await(device.analytics.FlushAsync());
    EXPECT_EQ(Stats(server)["analyticsByName"].value("after_expiry", 0), 1);
}

TEST(AnalyticsServiceTest, TheServiceMayGoAwayWhileABatchIsOnItsWay) {
    TestServer server;
    {
        // Nothing waits inside this scope, so the device and its analytics service are destroyed
        // straight after the last event fills the batch.
        TestDevice device(server.url());
        for (size_t i = 0; i < platform::AnalyticsService::k_BatchSize; ++i) device.analytics.CustomData("orphan");
    }
    // The batch lands and its task finishes without the service that sent it.
    for (int i = 0; i < 100 && Stats(server)["analyticsEvents"] != platform::AnalyticsService::k_BatchSize; ++i)
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(10));
    // The server may count the batch before the client's task has ended. These extra rounds let
    // what is left of the task run with its service already destroyed.
    for (int i = 0; i < 20; ++i) engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(5));
    // Checked again after the extra rounds: the batch must have been counted exactly once.
    EXPECT_EQ(Stats(server)["analyticsEvents"], platform::AnalyticsService::k_BatchSize);
}
