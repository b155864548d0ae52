/*
 * Checks that the end-of-session event reaches a test server when the player quits in a run, and
 * that an unreachable server delays quitting only within a limit. The first test plays and quits
 * inside a helper, then reads the server's event counts; the second cuts the network through a
 * proxy and times the shutdown of the services.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/tarnwick/OnlineServices.h"
#include "engine/async/Task.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/PlatformAnalytics.h"
#include "platform/http/HttpClient.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/AuthenticationService.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/DroppingProxy.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestServer.h"

using namespace game;
using namespace tarnwick_test;

namespace {

// A state that does nothing but answer the name "Game", so the manager can be in a run without the
// real game's states.
class RunState : public AState {
public:
    void Enter(AState*) override {}
    void Exit(AState*) override {}
    void Tick() override {}
    std::string GetName() const override { return "Game"; }
};

// The game as main() holds it: its services, and a game scene whose state machine is in a run.
// Leaving the scope quits: the scene hears of it first, then the services go.
void PlayAndQuitDuringARun(const std::string& serverUrl, const std::filesystem::path& dataFolder) {
    // Declared first and so destroyed last: the engine and world go while the services still
    // stand.
    auto services = tarnwick::OnlineServices::Start({serverUrl, dataFolder, false});
    engine::WaitFor(platform::AuthenticationService::Instance().SignUpWithUsernamePasswordAsync("quitter", "Runner_Pass3"));
    engine::World world;
    engine::Engine engine{world};
    world.BeginAssembly();
    auto& root = world.CreateObject("GameManager");
    auto& manager = root.AddComponent<GameManager>();
    manager.states = {&root.AddComponent<RunState>()};
    manager.analytics = std::make_shared<PlatformAnalytics>(platform::AnalyticsService::Instance());
    world.EndAssembly();
    engine.Step();
    // Must come before the scope ends, while the services can still send what the scene records on
    // quitting.
    world.BroadcastApplicationQuit();
}

int EndOfSessionEvents(const TestServer& server) {
    platform::HttpClient operators(server.url(), {});
    auto answer = operators.Send(platform::HttpRequest{"GET", "/v1/admin/stats", "", k_AdminToken});
    EXPECT_EQ(answer.status, 200) << answer.body;
    auto counts = nlohmann::json::parse(answer.body)["analyticsByName"];
    // A name the server has not counted is absent from the answer; reading it directly would give
    // null, and get would throw.
    return counts.contains("user_end_session") ? counts["user_end_session"].get<int>() : 0;
}

}  // namespace

TEST(EndOfSession, QuittingDuringARunReachesTheServerBeforeTheGameEnds) {
    TempFolder folder;
    TestServer server;
    PlayAndQuitDuringARun(server.url(), folder.Path() / "device");
    // Nothing left pending here, and exactly one event on the server below: neither lost nor sent
    // twice.
    EXPECT_EQ(platform::AnalyticsService::Instance().pendingCount(), 0u);
    EXPECT_EQ(EndOfSessionEvents(server), 1);
}

TEST(EndOfSession, AServerOutOfReachDoesNotHoldQuittingUp) {
    TempFolder folder;
    TestServer server;
    DroppingProxy proxy(server.port());
    CapturedLog log;
    // The network goes just before the player quits.
    auto services = tarnwick::OnlineServices::Start({proxy.url(), folder.Path() / "device", false});
    engine::WaitFor(platform::AuthenticationService::Instance().SignUpWithUsernamePasswordAsync("unlucky", "Runner_Pass3"));
    platform::AnalyticsService::Instance().CustomData("store_closed");
    // Only now, since the sign-up above needs the server; the event just recorded is what the
    // shutdown will try to send.
    proxy.SetDropping(true);
    const auto started = std::chrono::steady_clock::now();
    // Destroying the services is the step being timed; the extra second below allows for a slow
    // test machine.
    services.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              tarnwick::OnlineServices::k_QuitFlushLimit + std::chrono::milliseconds(1000));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Analytics events not sent before quitting"));
}
