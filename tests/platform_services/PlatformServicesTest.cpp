// The service layer as a whole: initialisation first, network failures as request
// failures with code 0, time limits, and the embedded server.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/EmbeddedServer.h"
#include "tests/support/TestDevice.h"

using namespace tarnwick_test;

// The service clients can be built on a PlatformServices that was never initialised. The mistake
// shows when a call is made, as a failure of that call.
TEST(PlatformServicesTest, CallsBeforeInitialisationFailClearly) {
    platform::PlatformServices services;
    platform::AuthenticationService auth(services);
    platform::CloudSaveService cloud(services);
    platform::LeaderboardsService boards(services);
    for (Failure failure : {FailureOf(auth.SignInWithUsernamePasswordAsync("someone", "Secret.Pass1")),
                            FailureOf(cloud.LoadAsync({"saveData"})),
                            FailureOf(boards.GetPlayerScoreAsync("Tarnwick"))}) {
        // All three clients report the kind request and not their own kinds, since the call never
        // got as far as their service. Code 0 stands for having no HTTP status.
        EXPECT_EQ(failure.kind, "request");
        EXPECT_EQ(failure.code, 0);
        EXPECT_NE(failure.message.find("not initialised"), std::string::npos) << failure.message;
    }
    EXPECT_FALSE(auth.isSignedIn());
}

TEST(PlatformServicesTest, InitialisationRefusesAnUnusableAddress) {
    TempFolder folder;
    platform::PlatformServices services;
    // The refused addresses include one without a scheme, one with a scheme other than http and
    // one that carries a path. The same services object is tried each time and must stay
    // uninitialised after every refusal.
    for (std::string url : {"", "127.0.0.1:8080", "ftp://host", "http://host/with/path"}) {
        Failure failure = FailureOf(services.InitializeAsync({url, folder.Path()}));
        EXPECT_EQ(failure.kind, "request") << url;
        EXPECT_FALSE(services.isInitialized());
    }
}

TEST(PlatformServicesTest, AStoppedServerIsARequestFailureWithCodeZero) {
    // Held by pointer so that the server can be ended in the middle of the test while the device
    // lives on.
    auto server = std::make_unique<TestServer>();
    TestDevice device(server->url());
    device.SignUp("stranded");
    // The device signed up first and still holds its session, so the calls below are not turned
    // away for lack of one and fail at the connection instead.
    server.reset();
    for (Failure failure : {FailureOf(device.auth.GetPlayerNameAsync()), FailureOf(device.cloud.LoadAsync({"saveData"})),
                            FailureOf(device.boards.GetPlayerScoreAsync("Tarnwick"))}) {
        EXPECT_EQ(failure.kind, "request");
        EXPECT_EQ(failure.code, 0);
        EXPECT_NE(failure.message.find("Could not reach the game server"), std::string::npos) << failure.message;
    }
}

TEST(PlatformServicesTest, AServerThatNeverAnswersTimesOut) {
    // A socket that listens but never answers: connecting works, the answer never comes.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The braces set the port to zero, which asks the system for any free port. getsockname reads
    // the chosen one back, and ntohs turns it from network byte order into a number for the url.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket by itself and queues them, so the
    // client can connect although accept is never called.
    ASSERT_EQ(listen(listener, 8), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // Short limits of 300 ms keep the test quick.
    TestDevice device(url, {std::chrono::milliseconds(300), std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
    auto started = std::chrono::steady_clock::now();
    Failure failure = FailureOf(device.auth.SignInWithUsernamePasswordAsync("patient", "Secret.Pass1"));
    EXPECT_EQ(failure.kind, "request");
    EXPECT_EQ(failure.code, 0);
    // The bound of 5 seconds is far above the limits, so a slow machine still passes while a
    // client that waits on and on does not. steady_clock is not moved by changes to the system
    // time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    close(listener);
}

TEST(PlatformServicesTest, TheEmbeddedServerServesTheSameClientsFromThePlayersFolder) {
    TempFolder playerData;
    auto config = server::EmbeddedServer::DefaultConfig(playerData.Path());
    // The default cost is checked before the next line lowers it for the test.
    EXPECT_EQ(config.hashCost, server::PasswordHasher::Cost::Interactive);
    config.hashCost = server::PasswordHasher::Cost::Minimum;  // keep the test quick
    auto embedded = server::EmbeddedServer::Start(config);
    EXPECT_EQ(embedded->url().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_GT(embedded->port(), 0);
    // The database is expected in a server folder beneath the player's folder, and it exists as
    // soon as Start returns.
    EXPECT_TRUE(std::filesystem::exists(playerData.Path() / "server" / "tarnwick.db"));

    {
        // The scope ends the first run's clients before the server stops, so the second run
        // depends on what was written to the folder.
        platform::PlatformServices services;
        Await(services.InitializeAsync({embedded->url(), playerData.Path()}));
        platform::AuthenticationService auth(services);
        platform::CloudSaveService cloud(services);
        Await(auth.SignUpWithUsernamePasswordAsync("local.player", "Secret.Pass1"));
        Await(cloud.SaveAsync({{"saveData", "{}"}}));
        services.Shutdown();
    }
    embedded->Stop();

    // A later start finds the same account and the same save.
    auto again = server::EmbeddedServer::Start(config);
    // The address is taken from the new server and not remembered from the first one.
    platform::PlatformServices services;
    Await(services.InitializeAsync({again->url(), playerData.Path()}));
    platform::AuthenticationService auth(services);
    // Shutdown is not a sign-out: the session left in the folder is picked up again.
    EXPECT_TRUE(auth.isSignedIn());
    // Signing in with the password asks the server to check it, which proves that the account
    // itself was kept and not just the session file.
    Await(auth.SignInWithUsernamePasswordAsync("local.player", "Secret.Pass1"));
    EXPECT_EQ(Await(platform::CloudSaveService(services).LoadAsync({"saveData"})).size(), 1u);
    services.Shutdown();
}
