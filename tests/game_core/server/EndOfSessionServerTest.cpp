/*
 * Checks that quitting the application in the middle of a run gets one end-of-session event to the
 * server. A small world holds a GameManager with a single state, the quit is broadcast to it, and
 * the device's analytics are flushed before the server's statistics are read.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LoopbackServer.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/PlatformAnalytics.h"
#include "platform/http/HttpClient.h"

using namespace game;

namespace {

// Does nothing but be the current state, so the event can only come from the manager's handling of
// the quit.
class RunState : public AState {
public:
    void Enter(AState*) override {}
    void Exit(AState*) override {}
    void Tick() override {}
    std::string GetName() const override { return "Game"; }
};

}  // namespace

TEST(EndOfSession, QuittingDuringARunReachesTheServer) {
    const std::string adminToken = "operators-only-test-token";
    ScratchFolder folder;
    auto server = StartLoopbackServer(folder.path() / "server", adminToken);
    Device device(server->Url(), folder.path() / "device");
    engine::WaitFor(device.auth.SignUpWithUsernamePasswordAsync("quitter", "Runner_Pass3"));

    engine::World world;
    engine::Engine engine{world};
    world.BeginAssembly();
    auto& root = world.CreateObject("GameManager");
    auto& manager = root.AddComponent<GameManager>();
    manager.states = {&root.AddComponent<RunState>()};
    // Marks RunState as the type that counts as a run; it has to match the state listed above.
    manager.runStateType = typeid(RunState);
    manager.analytics = std::make_shared<PlatformAnalytics>(device.analytics);
    world.EndAssembly();
    engine.Step();
    world.BroadcastApplicationQuit();
    // Without this wait the statistics could be read before the event arrived.
    engine::WaitFor(device.analytics.FlushAsync());

    platform::HttpClient operators(server->Url(), {});
    auto answer = operators.Send(platform::HttpRequest{"GET", "/v1/admin/stats", "", adminToken});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(nlohmann::json::parse(answer.body)["analyticsByName"]["user_end_session"], 1) << answer.body;
}
