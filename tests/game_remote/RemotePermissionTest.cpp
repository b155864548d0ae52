/*
 * Checks that the permission document held by the server decides what the main menu shows. The
 * fixture starts a headless game in a Boot scene whose RemotePermissionManager points at a test
 * server; a test publishes a document, has the manager fetch it, and only then loads the Menu
 * scene, where UIHandler applies it. The manager goes on working after Boot has given way to Menu,
 * so one test can take this path several times. The last test does without the fixture and serves
 * bad answers from an HTTP host of its own, to see what the manager keeps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/Remote/RemotePermissionManager.h"
#include "game/Remote/UIHandler.h"
#include "tests/support/RawApi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using game::RemotePermissionManager;
using Json = nlohmann::json;

namespace {

struct RemoteMenu : ::testing::Test {
    TestServer server;
    TempFolder deviceFolder;
    // Has to stay below server: members are initialised in the order they are declared, and this
    // one reads server.url().
    RawApi admin{server.url()};
    std::unique_ptr<engine::HeadlessGame> game;
    std::string version;

    void SetUp() override {
        engine::Device::Instance().Configure(deviceFolder.Path());
        version = engine::Device::Instance().App().version();
        game = std::make_unique<engine::HeadlessGame>();
        // The address is captured by value because the game still holds its build list after SetUp
        // has returned.
        auto boot = [url = server.url()](engine::Scene& scene) {
            auto& manager = scene.world().CreateObject("Permissions").AddComponent<RemotePermissionManager>();
            manager.SetDatabaseUrl(url + "/permissionData.json");
        };
        game->SetBuildList({{"Boot", boot}, {"Menu", MenuScene}});
        ASSERT_TRUE(game->LoadScene("Boot"));
        game->Frames(1);
    }
    void TearDown() override {
        // The game goes first, so that its objects are gone before the device they ran on is shut
        // down.
        game.reset();
        engine::Device::Instance().Shutdown();
    }

    // A small main menu: the buttons the document switches and the three panels, each with
    // its text one level down (the leaderboard panel has a caption text above its message).
    static void MenuScene(engine::Scene& scene) {
        engine::World& world = scene.world();
        engine::GameObject& root = world.CreateObject("Menu");
        // The handler is added before its fields are filled in, so anything it did during
        // AddComponent would find them unset.
        auto& ui = root.AddComponent<game::UIHandler>();
        auto button = [&](const char* name) { return &root.CreateChild(name).AddComponent<engine::Button>(); };
        auto panel = [&](const char* name) {
            engine::GameObject& object = root.CreateChild(name);
            // No test publishes this text, so a panel whose message was never written is told
            // apart from one that was.
            object.CreateChild("Text").AddComponent<engine::Text>().text = "placeholder";
            return &object;
        };
        ui.btnLeaderboard = button("Leaderboard");
        ui.btnStore = button("Store");
        ui.btnUpdate = button("Update");
        ui.btnSignout = button("Signout");
        ui.msgMainMenu = panel("MainMessage");
        ui.msgLeaderboard = panel("BoardMessage");
        ui.msgUpdate = panel("UpdatePanel");
        ui.storePageUrl = "https://store.example/tarnwick";
    }

    // Usable only once Boot has been loaded, since the manager is created there; SetUp sees to
    // that.
    RemotePermissionManager& Manager() { return *RemotePermissionManager::Instance(); }
    void Publish(const Json& document) {
        RawAnswer answer = admin.Call("PUT", "/v1/admin/permissionData", document.dump(), k_AdminToken);
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    // The next game start: fetch the document, then open the menu.
    void StartAndOpenMenu() {
        // The fetch must be over before the scene loads: the menu takes its settings when it is
        // built and does not follow later documents.
        Await(Manager().FetchRemoteData());
        ASSERT_EQ(Manager().statusCode, 200);
        ASSERT_TRUE(game->LoadScene("Menu"));
        game->Frames(2);
    }
    engine::GameObject& Object(const std::string& name) { return *game->Find("Menu/" + name); }
    bool Interactable(const std::string& name) { return Object(name).GetComponent<engine::Button>()->interactable(); }
    bool Shown(const std::string& name) { return Object(name).activeSelf(); }
    std::string TextOf(const std::string& name) { return game->Find("Menu/" + name + "/Text")->GetComponent<engine::Text>()->text; }
};

}  // namespace

// The cases share one game and one manager, so each also checks that nothing is left over from the
// one before. The messages of "all on" must be gone in the second case, and the leaderboard
// switched on there must be off again for the empty document: a missing key counts as off, not as
// unchanged.
TEST_F(RemoteMenu, EachSwitchOfTheDocumentReachesTheMenu) {
    struct Case {
        const char* name;
        Json document;
        bool leaderboard, store, mainMessage, boardMessage, update;
    };
    // The update panel stays away only when activeVersionAndroid equals the application's version
    // character for character; a missing key, an added space or a leading "V" all bring it up. The
    // empty document is spelt Json::object() because a plain {} would make a JSON null.
    const Case cases[] = {
        {"all on", {{"enableLeaderboard", true}, {"enableStore", true}, {"msgMainMenu", "Hi"},
                    {"msgLeaderboard", "Weekly reset"}, {"activeVersionAndroid", version}},
         true, true, true, true, false},
        {"store off stays visible", {{"enableLeaderboard", true}, {"enableStore", false}, {"activeVersionAndroid", version}},
         true, false, false, false, false},
        {"empty document", Json::object(), false, false, false, false, true},
        {"version with a trailing space", {{"activeVersionAndroid", version + " "}}, false, false, false, false, true},
        {"version in another case", {{"activeVersionAndroid", "V" + version}}, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Publish(c.document);
        StartAndOpenMenu();
        EXPECT_EQ(Interactable("Leaderboard"), c.leaderboard);
        EXPECT_EQ(Interactable("Store"), c.store);
        EXPECT_TRUE(Shown("Store")) << "a switched-off store is greyed, not hidden";
        EXPECT_EQ(Shown("MainMessage"), c.mainMessage);
        EXPECT_EQ(Shown("BoardMessage"), c.boardMessage);
        EXPECT_EQ(Shown("UpdatePanel"), c.update);
    }
}

TEST_F(RemoteMenu, TypedBackslashNBreaksTheLineOnlyInTheMainMenuMessage) {
    // In C++ the literal "\\n" is two characters, a backslash and an n, and dump() escapes the
    // backslash so that both arrive unchanged. Only the main menu message then has the pair turned
    // into a real line break.
    Publish({{"msgMainMenu", "Line1\\nLine2"}, {"msgLeaderboard", "Line1\\nLine2"}, {"activeVersionAndroid", version}});
    StartAndOpenMenu();
    EXPECT_EQ(TextOf("MainMessage"), "Line1\nLine2");
    EXPECT_EQ(TextOf("BoardMessage"), "Line1\\nLine2");
}

TEST_F(RemoteMenu, TheUpdateButtonOpensTheConfiguredStorePage) {
    std::string opened;
    engine::Device::Instance().App().SetUrlHandler([&](const std::string& url) { opened = url; });
    Publish({{"activeVersionAndroid", "9.9.9"}});
    StartAndOpenMenu();
    ASSERT_TRUE(Object("Update").GetComponent<engine::Button>()->Click());
    EXPECT_EQ(opened, "https://store.example/tarnwick");
    // The handler sits on the shared application and refers to the local string, so it is taken
    // off before that string goes out of scope.
    engine::Device::Instance().App().SetUrlHandler({});
}

TEST_F(RemoteMenu, AMenuAlreadyShowingKeepsTheDocumentItWasBuiltWith) {
    Publish({{"enableStore", true}});
    StartAndOpenMenu();
    Publish({{"enableStore", false}});
    Await(Manager().FetchRemoteData());
    // Shows that the second document did arrive, so the button below is still on because the menu
    // kept its state and not because the fetch brought nothing.
    EXPECT_FALSE(Manager().permissionData.enableStore);
    EXPECT_TRUE(Interactable("Store"));
}

TEST(RemoteDocument, UnreadableDocumentsFaultTheFetchAndKeepWhatWasKnown) {
    // A stand-in document host that serves whatever the case says.
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"not JSON", "<html>maintenance</html>"},
        {"not an object", "[1, 2]"},
        {"a switch as text", R"({"enableStore": "yes"})"},
        {"a message as a number", R"({"msgMainMenu": 5})"},
    };
    TempFolder folder;
    engine::Device::Instance().Configure(folder.Path());
    httplib::Server host;
    // The host's thread reads served and status by reference; the test changes them only between
    // fetches, never while one is under way.
    std::string served;
    int status = 200;
    host.Get("/permissionData.json", [&](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(served, "application/json");
    });
    // Binding before the thread starts means the port is already known when the boot function
    // builds its address.
    int port = host.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { host.listen_after_bind(); });
    {
        // The inner block destroys the game while the host still runs and the device is still
        // configured.
        engine::HeadlessGame game;
        game.SetBuildList({{"Boot", [&](engine::Scene& scene) {
                                auto& manager = scene.world().CreateObject("P").AddComponent<RemotePermissionManager>();
                                manager.SetDatabaseUrl("http://127.0.0.1:" + std::to_string(port) + "/permissionData.json");
                            }}});
        ASSERT_TRUE(game.LoadScene("Boot"));
        RemotePermissionManager& manager = *RemotePermissionManager::Instance();
        // Both values differ from what an empty document gives, so a manager that fell back to
        // defaults would be caught.
        served = R"({"enableStore": true, "msgMainMenu": "kept"})";
        Await(manager.FetchRemoteData());
        ASSERT_EQ(manager.statusCode, 200);

        // An error status: the status is kept, the document is not replaced.
        status = 503;
        // A 503 is awaited like a good answer and shows in statusCode and the log, whereas the
        // unreadable bodies below make the fetch itself fail.
        Await(manager.FetchRemoteData());
        EXPECT_EQ(manager.statusCode, 503);
        EXPECT_TRUE(manager.permissionData.enableStore);
        EXPECT_TRUE(game.log().Contains("Error: ")) ;

        status = 200;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            served = c.body;
            EXPECT_NE(FailureOf(manager.FetchRemoteData()).kind, "none");
            // The host answers 200 again by now, so a status stored before the body was read would
            // show here as 200 instead of 503.
            EXPECT_EQ(manager.statusCode, 503) << "the status of the previous attempt stays";
            EXPECT_TRUE(manager.permissionData.enableStore);
            EXPECT_EQ(manager.permissionData.msgMainMenu, "kept");
        }
    }
    // stop() makes listen_after_bind return, without which join() would wait for good; the thread
    // must be joined before the host and the variables it uses are destroyed.
    host.stop();
    serving.join();
    engine::Device::Instance().Shutdown();
}
