/*
 * Runs the push controller inside a headless game against a test server and judges it mostly by
 * the lines it logs. Launch points the process-wide device and platform services at the server and
 * then loads a scene holding the controller; Ready waits until the controller is initialised and
 * has logged a registration token. Messages are sent through the operators' HTTP interface, and
 * Until runs queued callbacks and game frames until their effect shows. The services are shared by
 * the whole process, so TearDown must shut them down before the next test launches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/async/MainThreadQueue.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "engine/log/Log.h"
#include "game/Push/PushMessageController.h"
#include "platform/push/NotificationPermissions.h"
#include "platform/push/PushMessaging.h"
#include "platform/services/PlatformServices.h"
#include "tests/support/RawApi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using Json = nlohmann::json;

namespace {

// The running game with its controller, on the process's own platform layer.
struct PushInGame : ::testing::Test {
    // Declared before the HTTP client below, which takes its address from this server while it is
    // being constructed.
    TestServer server;
    RawApi admin{server.url()};
    TempFolder deviceFolder;
    std::unique_ptr<engine::HeadlessGame> game;
    std::vector<std::string> tokens;  // what the service handed out, seen beside the controller

    // The order matters: the services must be configured before the scene is loaded, because the
    // controller starts using them from there. The address is a parameter so that a test can point
    // the game at a server that does not answer.
    void Launch(const std::string& serverUrl) {
        engine::Device::Instance().Configure(deviceFolder.Path());
        Await(platform::PlatformServices::Instance().InitializeAsync({serverUrl, deviceFolder.Path() / "services"}));
        // Limits how long one request for messages may wait on the server, here to 2 seconds.
        platform::PushMessaging::Instance().SetWait(std::chrono::milliseconds(2000));
        // The list of requested permissions outlives a single test, and one test compares it
        // exactly, so leftovers have to go.
        platform::NotificationPermissions::Instance().Clear();
        game = std::make_unique<engine::HeadlessGame>();
        game->SetBuildList({{"Main", [](engine::Scene& scene) {
                                 scene.world().CreateObject("Push").AddComponent<game::PushMessageController>();
                             }}});
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(game->LoadScene("Main"));
    }
    void TearDown() override {
        // The game goes first, so that the controller is destroyed while the services it uses are
        // still up. Messaging then stops before the platform services it is built on.
        game.reset();
        platform::PushMessaging::Instance().Shutdown();
        platform::PlatformServices::Instance().Shutdown();
        engine::Device::Instance().Shutdown();
    }

    // Looks the controller up afresh on each call and gives null when the object is not in the
    // scene.
    game::PushMessageController* Controller() {
        engine::GameObject* object = game->Find("Push");
        return object ? object->GetComponent<game::PushMessageController>() : nullptr;
    }
    template <class Done>
    bool Until(Done done, int maxFrames = 2000) {
        // A condition that already holds costs no frame. Otherwise each round waits up to 5 ms for
        // queued callbacks and then runs one frame, so 2000 idle rounds amount to roughly 10
        // seconds before giving up.
        for (int frame = 0; frame < maxFrames && !done(); ++frame) {
            engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(5));
            game->Frames(1);
        }
        return done();
    }
    void Send(const Json& message) {
        RawAnswer answer = admin.Call("POST", "/v1/admin/push", message.dump(), k_AdminToken);
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const auto& line : game->log().Lines()) lines.push_back(line.text);
        return lines;
    }
    // The lines from the last "Received a new message" on.
    std::vector<std::string> LastMessageLines() {
        std::vector<std::string> lines = Lines();
        // The search runs backwards to find the newest message.
        auto start = std::find(lines.rbegin(), lines.rend(), "Received a new message");
        if (start == lines.rend()) return {};
        // base() of a reverse iterator points one past the element found, so 1 is subtracted to
        // include the heading. With the heading at index 4, base() is index 5 and the result
        // starts at 4.
        return {start.base() - 1, lines.end()};
    }
    size_t Received() {
        auto lines = Lines();
        return std::count(lines.begin(), lines.end(), "Received a new message");
    }
    void Ready() {
        // The controller has to finish its dependency check first, as it registers its own
        // handlers only after that.
        ASSERT_TRUE(Until([&] { return Controller()->isMessagingInitialized; }));
        platform::PushMessaging::Instance().AddTokenReceived(
            [this](auto&, const platform::TokenReceivedEventArgs& event) { tokens.push_back(event.token); });
        ASSERT_TRUE(Until([&] { return game->log().Contains("Received Registration Token"); }));
    }
};

}  // namespace

TEST_F(PushInGame, EachMessageIsLoggedLineByLineAsItArrives) {
    Launch(server.url());
    // No frame has been run by the test yet, so the permission must have been asked for while the
    // scene was loading.
    EXPECT_EQ(platform::NotificationPermissions::Instance().requested(),
              std::vector<std::string>{"android.permission.POST_NOTIFICATIONS"});
    Ready();
    struct Case {
        const char* name;
        Json message;
        std::vector<std::string> lines;
    };
    // Parts that a message lacks produce no line, not even an empty "data:" heading. Data entries
    // are printed in key order, so "bonus" comes before "zone" although it was written second.
    const std::vector<Case> cases = {
        {"everything",
         {{"notification", {{"title", "Weekend"}, {"body", "Double diamonds"}, {"android", {{"channelId", "events"}}}}},
          {"from", "operators"}, {"link", "https://tarnwick.example/w"}, {"data", {{"zone", "2"}, {"bonus", "x2"}}}},
         {"Received a new message", "title: Weekend", "body: Double diamonds", "android channel_id: events",
          "from: operators", "link: https://tarnwick.example/w", "data:", "  bonus: x2", "  zone: 2"}},
        {"data only", {{"data", {{"a", "1"}, {"b", "2"}}}}, {"Received a new message", "data:", "  a: 1", "  b: 2"}},
        {"no data entries", {{"notification", {{"title", "T"}, {"body", "B"}}}},
         {"Received a new message", "title: T", "body: B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps the lines of earlier cases, so arrival is seen as the count rising by one.
        size_t before = Received();
        // A copy, because the cases are const; the target is added here to keep them to the
        // content alone.
        Json message = c.message;
        message["all"] = true;
        Send(message);
        ASSERT_TRUE(Until([&] { return Received() == before + 1; }));
        // Two further frames give a surplus line the chance to appear, which the exact comparison
        // would then catch.
        game->Frames(2);
        EXPECT_EQ(LastMessageLines(), c.lines);
    }
}

TEST_F(PushInGame, TheRegistrationTokenIsInNoLogLine) {
    // Every token the service hands out on this device, from its first registration on.
    engine::Device::Instance().Configure(deviceFolder.Path());
    // The services start before the game here, so that the handler below is in place before the
    // controller exists and the first token is not missed. Launch later repeats the setup with the
    // same folder and server.
    Await(platform::PlatformServices::Instance().InitializeAsync({server.url(), deviceFolder.Path() / "services"}));
    platform::PushMessaging::Instance().AddTokenReceived(
        [this](auto&, const platform::TokenReceivedEventArgs& event) { tokens.push_back(event.token); });
    Launch(server.url());
    ASSERT_TRUE(Until([&] { return Controller()->isMessagingInitialized && !tokens.empty(); }));
    // The setting starts enabled, so the first call turns it off and the second on again. Both
    // branches log a line, and both lines are checked at the end.
    Controller()->ToggleTokenOnInit();
    Controller()->ToggleTokenOnInit();
    Send({{"all", true}, {"data", {{"a", "1"}}}});
    ASSERT_TRUE(Until([&] { return Received() == 1; }));
    for (const std::string& token : tokens) {
        // The length ensures that a match in a log line could not be a coincidence.
        ASSERT_GT(token.size(), 20u);
        for (const std::string& line : Lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
    EXPECT_TRUE(game->log().Contains("Set TokenRegistrationOnInitEnabled to False"));
    EXPECT_TRUE(game->log().Contains("Set TokenRegistrationOnInitEnabled to True"));
}

TEST_F(PushInGame, AFailedDependencyCheckLeavesTheHandlersUnregistered) {
    Launch("http://127.0.0.1:1");  // nothing listens there
    // UnavailableOther is the value before the check has ended, so any other value means that the
    // result is in.
    ASSERT_TRUE(Until([&] { return Controller()->dependencyStatus != platform::DependencyStatus::UnavailableOther; }));
    EXPECT_EQ(Controller()->dependencyStatus, platform::DependencyStatus::UnavailableUnreachable);
    EXPECT_FALSE(Controller()->isMessagingInitialized);
    EXPECT_FALSE(platform::PushMessaging::Instance().isRunning()) << "no handler, so no device registration";
    EXPECT_TRUE(game->log().Contains(engine::LogLevel::Error, "UnavailableUnreachable"));
    EXPECT_FALSE(game->log().Contains("Messaging initialized"));
}
