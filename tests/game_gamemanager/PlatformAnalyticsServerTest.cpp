// The run's standard events leave the game through the same IAnalytics as its custom ones
// and reach the server under the analytics service's standard names.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/LoopbackServer.h"
#include "game/GameManager/PlatformAnalytics.h"
#include "game/Tracks/ProfileRunServices.h"
#include "platform/http/HttpClient.h"

using namespace game;

TEST(PlatformAnalytics, TheRunsStandardEventsArriveUnderTheirStandardNames) {
    const std::string adminToken = "operators-only-test-token";
    ScratchFolder folder;
    auto server = StartLoopbackServer(folder.path() / "server", adminToken);
    Device device(server->Url(), folder.path() / "device");
    engine::WaitFor(device.auth.SignUpWithUsernamePasswordAsync("starter", "Runner_Pass3"));

    PlatformAnalytics analytics(device.analytics);
    ProfileRunServices services(&analytics);
    ASSERT_EQ(services.analytics(), &analytics);
    services.analytics()->GameStarted({{"theme", std::string("Day")}, {"character", std::string("Quillan")}});
    services.analytics()->LevelUp(2, {});
    analytics.CustomEvent("user_end_session", {{"force_exit", false}});
    engine::WaitFor(device.analytics.FlushAsync());

    platform::HttpClient operators(server->Url(), {});
    auto answer = operators.Send(platform::HttpRequest{"GET", "/v1/admin/stats", "", adminToken});
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto byName = nlohmann::json::parse(answer.body)["analyticsByName"];
    for (const char* name : {"gameStarted", "levelUp", "user_end_session"})
        EXPECT_EQ(byName.value(name, 0), 1) << name << " in " << answer.body;
}
