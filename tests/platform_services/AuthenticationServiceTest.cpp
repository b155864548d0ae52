// The account client against a real server: sign-up, sign-in, password change, sign-out,
// player id and display names, and the session it keeps in the data folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "tests/support/TestDevice.h"

using namespace tarnwick_test;

// The helpers are used throughout this way: Await hands back the result of a call that should
// succeed, and FailureOf turns the error of a call that should fail into kind, code and message.
// Each test gets a fresh server and device, so usernames may repeat between tests.
class AuthenticationServiceTest : public ::testing::Test {
protected:
    // The server has to be declared before the device, because members are built in declaration
    // order and the device's initialiser asks for the server's url. Destruction runs the other
    // way, so the device goes first.
    TestServer server;
    TestDevice device{server.url()};
};

TEST_F(AuthenticationServiceTest, SignUpSignsInAndKeepsThePrivateSessionFile) {
    EXPECT_FALSE(device.auth.isSignedIn());
    device.SignUp("runner.one");
    EXPECT_TRUE(device.auth.isSignedIn());
    EXPECT_EQ(device.auth.playerId().size(), 32u);

    struct stat info {};
    ASSERT_EQ(stat(device.SessionFile().c_str(), &info), 0);
    // st_mode also carries the file type, so the mask keeps just the permission bits. 0600 means
    // the owner may read and write, and group and others get nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The next start of the game finds the session again.
    platform::PlatformServices restarted;
    // A second PlatformServices over the same folder plays the restarted game. No sign-in is made
    // on it, so its signed-in state has to come from what the first one left in the folder.
    Await(restarted.InitializeAsync({server.url(), device.Folder()}));
    platform::AuthenticationService auth(restarted);
    EXPECT_TRUE(auth.isSignedIn());
    EXPECT_EQ(auth.playerId(), device.auth.playerId());
    // Reading the name asks the server, which shows that the restored token is still accepted and
    // not merely that the file could be read.
    EXPECT_FALSE(Await(auth.GetPlayerNameAsync()).empty());
}

TEST_F(AuthenticationServiceTest, SignInIgnoresLetterCaseOfTheUsername) {
    device.SignUp("Runner_Two");
    // The id is copied before signing out, because sign-out empties it.
    std::string playerId = device.auth.playerId();
    Await(device.auth.SignOutAsync());
    // The SignUp helper was given a username alone, and this sign-in works because the helper
    // registers the password Secret.Pass1. Other tests here rely on the same default.
    Await(device.auth.SignInWithUsernamePasswordAsync("runner_two", "Secret.Pass1"));
    EXPECT_EQ(device.auth.playerId(), playerId);
}

TEST_F(AuthenticationServiceTest, FailedSignInNeverTellsWhetherTheUsernameExists) {
    device.SignUp("known.runner");
    Await(device.auth.SignOutAsync());
    // Wrong.Pass1 keeps the password rules, having upper and lower case, a digit and a symbol, so
    // the refusal is about the credentials and not the form of the password.
    Failure wrongPassword = FailureOf(device.auth.SignInWithUsernamePasswordAsync("known.runner", "Wrong.Pass1"));
    Failure unknownUser = FailureOf(device.auth.SignInWithUsernamePasswordAsync("nobody.here", "Wrong.Pass1"));
    EXPECT_EQ(wrongPassword.kind, "authentication");
    EXPECT_EQ(wrongPassword.code, 401);
    EXPECT_EQ(wrongPassword.message, "Invalid username or password.");
    EXPECT_EQ(unknownUser.kind, wrongPassword.kind);
    EXPECT_EQ(unknownUser.message, wrongPassword.message);
    EXPECT_FALSE(device.auth.isSignedIn());
}

TEST_F(AuthenticationServiceTest, SignUpRefusals) {
    device.SignUp("taken.name");
    // messageStart holds just the opening words of the expected message, so the rest of the text
    // can change without breaking a case.
    struct Case {
        std::string username, password, messageStart;
    };
    // Each row breaks one rule. The usernames of 2 and 21 characters sit just outside 3 to 20, and
    // the passwords of 7 and 31 just outside 8 to 30. TAKEN.name differs from the registered name
    // by letter case alone. fine.name can be used again and again because a refused sign-up does
    // not take the name.
    const Case cases[] = {
        {"TAKEN.name", "Secret.Pass1", "That username is already taken"},
        {"ab", "Secret.Pass1", "Usernames have 3 to 20"},
        {"abcdefghijklmnopqrstu", "Secret.Pass1", "Usernames have 3 to 20"},
        {"has space", "Secret.Pass1", "Usernames have 3 to 20"},
        {"hash#tag", "Secret.Pass1", "Usernames have 3 to 20"},
        {"fine.name", "Sh0rt.x", "Passwords have 8 to 30"},
        {"fine.name", "Abcdefgh1.Abcdefgh1.Abcdefgh1.x", "Passwords have 8 to 30"},
        {"fine.name", "nouppercase1.", "Passwords have 8 to 30"},
        {"fine.name", "NOLOWERCASE1.", "Passwords have 8 to 30"},
        {"fine.name", "NoDigits.here", "Passwords have 8 to 30"},
        {"fine.name", "NoSymbol1here", "Passwords have 8 to 30"},
        {"fine.name", "Bang!Symbol1.", "Passwords have 8 to 30"},
    };
    for (const auto& c : cases) {
        Failure failure = FailureOf(device.auth.SignUpWithUsernamePasswordAsync(c.username, c.password));
        EXPECT_EQ(failure.kind, "authentication") << c.username << " / " << c.password;
        // With a start position of 0, rfind can match nowhere but at the beginning, so a result of
        // 0 means the message starts with the expected words, and npos means it does not.
        EXPECT_EQ(failure.message.rfind(c.messageStart, 0), 0u) << failure.message;
    }
    // Both bounds of the rules pass.
    TestDevice other(server.url());
    // The shortest allowed pair, 3 and 8 characters, is followed by the longest, 20 and 30. The
    // second argument replaces the helper's default password.
    other.SignUp("abc", "Abcdef1.");
    TestDevice third(server.url());
    third.SignUp("abcdefghijklmnopqrst", "Abcdefgh1.Abcdefgh1.Abcdefgh1.");
}

TEST_F(AuthenticationServiceTest, PasswordChangeNeedsTheCurrentPasswordAndEndsOtherSessions) {
    device.SignUp("changer");
    TestDevice secondPhone(server.url());
    // From here the account has two live sessions, one on each device.
    Await(secondPhone.auth.SignInWithUsernamePasswordAsync("changer", "Secret.Pass1"));

    // Both refused changes must leave the old password in force. The successful change further
    // down depends on this, since it still gives Secret.Pass1 as the current one.
    Failure wrongCurrent = FailureOf(device.auth.UpdatePasswordAsync("Not.Current1", "Newer.Pass2"));
    EXPECT_EQ(wrongCurrent.kind, "authentication");
    EXPECT_EQ(wrongCurrent.message, "The current password is not correct.");
    Failure weakNew = FailureOf(device.auth.UpdatePasswordAsync("Secret.Pass1", "weak"));
    EXPECT_EQ(weakNew.kind, "authentication");
    EXPECT_EQ(weakNew.message.rfind("Passwords have", 0), 0u);

    Await(device.auth.UpdatePasswordAsync("Secret.Pass1", "Newer.Pass2"));
    // The second phone made no call during the change, so it learns that its session has ended
    // when the server refuses its next request.
    EXPECT_EQ(FailureOf(secondPhone.auth.GetPlayerNameAsync()).kind, "authentication");
    EXPECT_FALSE(Await(device.auth.GetPlayerNameAsync()).empty());  // this session goes on

    Await(device.auth.SignOutAsync());
    EXPECT_EQ(FailureOf(device.auth.SignInWithUsernamePasswordAsync("changer", "Secret.Pass1")).kind, "authentication");
    Await(device.auth.SignInWithUsernamePasswordAsync("changer", "Newer.Pass2"));
}

TEST_F(AuthenticationServiceTest, SignOutEndsTheTokenAtTheServerAndDeletesTheFile) {
    device.SignUp("leaver");
    // The token is saved before sign-out so that it can still be presented to the server
    // afterwards.
    std::string token = device.services.Session().token();
    Await(device.auth.SignOutAsync());
    EXPECT_FALSE(device.auth.isSignedIn());
    EXPECT_TRUE(device.auth.playerId().empty());
    EXPECT_FALSE(std::filesystem::exists(device.SessionFile()));
    RawApi raw(server.url());
    // The raw call carries the old token past the client and its own signed-in state, so the 401
    // shows that the server itself has dropped the session.
    EXPECT_EQ(raw.Call("GET", "/v1/accounts/me/name", "", token).status, 401);
    // Calls after sign-out fail as authentication errors.
    EXPECT_EQ(FailureOf(device.auth.GetPlayerNameAsync()).kind, "authentication");
    // Signing out twice is harmless.
    Await(device.auth.SignOutAsync());
}

TEST_F(AuthenticationServiceTest, DisplayNameIsGeneratedThenTakesWhatThePlayerChose) {
    device.SignUp("namer");
    std::string generated = Await(device.auth.GetPlayerNameAsync());
    // regex_match has to cover the whole string: two capitalised words run together, a hash and
    // exactly four digits, as in SwiftFox#0042.
    EXPECT_TRUE(std::regex_match(generated, std::regex("[A-Z][a-z]+[A-Z][a-z]+#[0-9]{4}"))) << generated;
    EXPECT_EQ(Await(device.auth.GetPlayerNameAsync()), generated);  // stable

    // The chosen name, trimmed, with a tag that sets it apart from other players who chose it.
    const std::string chosen = Await(device.auth.UpdatePlayerNameAsync("  Dash_Runner "));
    EXPECT_TRUE(std::regex_match(chosen, std::regex("Dash_Runner#[0-9]{4}"))) << chosen;
    EXPECT_EQ(Await(device.auth.GetPlayerNameAsync()), chosen);
    TestDevice twin(server.url());
    twin.SignUp("twin");
    const std::string same = Await(twin.auth.UpdatePlayerNameAsync("Dash_Runner"));
    EXPECT_TRUE(std::regex_match(same, std::regex("Dash_Runner#[0-9]{4}"))) << same;
    // Both names match Dash_Runner and four digits, so being unequal means that the tags differ.
    EXPECT_NE(same, chosen);

    // Two characters are too few and 33 too many. The tab stands inside the name, where trimming
    // the ends cannot remove it.
    for (std::string bad : {std::string("ab"), std::string(33, 'x'), std::string("tab\there")}) {
        Failure failure = FailureOf(device.auth.UpdatePlayerNameAsync(bad));
        EXPECT_EQ(failure.kind, "authentication") << bad;
        EXPECT_EQ(failure.code, 400);
    }
    // None of the three refusals may have touched the stored name.
    EXPECT_EQ(Await(device.auth.GetPlayerNameAsync()), chosen);
}

TEST_F(AuthenticationServiceTest, ACorruptSessionFileCountsAsSignedOut) {
    {
        // The inner scope closes the stream, so the broken text is on disk before the services
        // start and look for a session.
        std::ofstream out(device.SessionFile());
        out << "{not json";
    }
    platform::PlatformServices restarted;
    // The unreadable file must not make initialisation fail. It ends normally, just without a
    // session.
    Await(restarted.InitializeAsync({server.url(), device.Folder()}));
    EXPECT_FALSE(platform::AuthenticationService(restarted).isSignedIn());
}
