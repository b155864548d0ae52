// The run's standard events leave the game through the same IAnalytics as its custom ones
// and reach the server under the analytics service's standard names.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/GameManager/PlatformAnalytics.h"
#include "game/Tracks/ProfileRunServices.h"
#include "platform/http/HttpClient.h"
#include "tests/support/TestDevice.h"

using namespace game;
using namespace tarnwick_test;

// These tests check what the game's analytics calls become once they leave its own interface.
// Calls on PlatformAnalytics go to the device's analytics client, which holds them as pending
// events until a flush sends them to the server. The first test follows that path to its end,
// flushing and then reading the server's counts per event name as an operator. The second stops at
// the pending queue, where the exact fields of an event can be compared.
TEST(PlatformAnalytics, TheRunsStandardEventsArriveUnderTheirStandardNames) {
    TestServer server;
    TestDevice device(server.url());
    engine::WaitFor(device.auth.SignUpWithUsernamePasswordAsync("starter", "Runner_Pass3"));

    PlatformAnalytics analytics(device.analytics);
    ProfileRunServices services(&analytics);
    ASSERT_EQ(services.analytics(), &analytics);
    services.analytics()->GameStarted({{"theme", std::string("Day")}, {"character", std::string("Quillan")}});
    services.analytics()->LevelUp(2, {});
    analytics.CustomEvent("user_end_session", {{"force_exit", false}});
    // The stats are asked for only once the flush has finished, since until then the events may
    // still be waiting on the device.
    engine::WaitFor(device.analytics.FlushAsync());

    platform::HttpClient operators(server.url(), {});
    auto answer = operators.Send(platform::HttpRequest{"GET", "/v1/admin/stats", "", k_AdminToken});
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto byName = nlohmann::json::parse(answer.body)["analyticsByName"];
    // Each event was sent once, so each count must be exactly 1; a name the server never saw reads
    // as 0 and fails the check.
    for (const char* name : {"gameStarted", "levelUp", "user_end_session"})
        EXPECT_EQ(byName.value(name, 0), 1) << name << " in " << answer.body;
}

TEST(PlatformAnalytics, AnItemEventGoesOutWithEveryFieldOfTheTransaction) {
    TestServer server;
    TestDevice device(server.url());
    PlatformAnalytics analytics(device.analytics);
    ItemTransaction item{ItemTransaction::Currency::Premium, "gameplay", 3, "anchovies", 17, "currency", "4", "run-7"};
    analytics.ItemAcquired(item);
    item.currencyType = ItemTransaction::Currency::Soft;
    // Without a balance the second event must leave the key out altogether, not send 0 or null.
    item.balance.reset();
    analytics.ItemAcquired(item);

    const auto& pending = device.analytics.pendingEvents();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0]["name"], "itemAcquired");
    // Comparing the whole object also catches an extra field. It still says premium and 17 after
    // item was changed, so the event keeps the values from the time of the call.
    EXPECT_EQ(pending[0]["params"], (nlohmann::json{{"currencyType", "premium"},
                                                    {"transactionContext", "gameplay"},
                                                    {"amount", 3},
                                                    {"itemId", "anchovies"},
                                                    {"balance", 17},
                                                    {"itemType", "currency"},
                                                    {"level", "4"},
                                                    {"transactionId", "run-7"}}));
    EXPECT_EQ(pending[1]["params"]["currencyType"], "soft");
    EXPECT_FALSE(pending[1]["params"].contains("balance"));
}
