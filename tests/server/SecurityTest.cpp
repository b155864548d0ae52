// Who may do what: missing, foreign, expired and ended tokens; sign-in throttling; the
// privacy of leaderboard metadata; secrets kept only as hashes; the admin token.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

// Each case runs once on SQLite and once on PostgreSQL, as GetParam() picks the store its own
// TestServer starts on. Requests go through a RawApi bound to that server's url: SignUp hands back
// a session token, and Call makes the request as whoever owns the token passed last. Cases about
// limits, lifetimes or the admin token alter the configuration in a lambda given to the server's
// constructor, and expiry is reached by moving the server's clock, not by waiting. Checks read the
// status and JSON of the answers, except for stored hashes, which are read straight from the
// database.
class SecurityTest : public StoreTest {};
INSTANTIATE_TEST_SUITE_P(Stores, SecurityTest, ::testing::Values(Store::Sqlite, Store::Postgres), StoreName);

namespace {

const char* const k_SignIn = "/v1/accounts/sign-in";

std::string Credentials(const std::string& username, const std::string& password) {
    return json{{"username", username}, {"password", password}}.dump();
}

}  // namespace

TEST_P(SecurityTest, PlayerCallsNeedAValidTokenOfTheirOwn) {
    TestServer server(GetParam());
    RawApi raw(server.url());
    std::string ann = raw.SignUp("ann.sec");
    std::string bob = raw.SignUp("bob.sec");
    // Asserted, because Bob's empty answer at the end proves nothing unless Ann's item was really
    // stored.
    ASSERT_EQ(raw.Call("PUT", "/v1/cloudsave/items", R"({"items":{"saveData":"ann's"}})", ann).status, 200);

    const std::pair<std::string, std::string> calls[] = {
        {"GET", "/v1/accounts/me"},
        {"GET", "/v1/accounts/me/name"},
        {"GET", "/v1/cloudsave/items?keys=saveData"},
        {"GET", "/v1/leaderboards/Tarnwick/scores/me"},
        {"GET", "/v1/leaderboards/Tarnwick/tiers/normal/scores"},
        {"POST", "/v1/accounts/sign-out"},
    };
    for (const auto& [method, target] : calls) {
        // Six calls times three bad tokens (none, a short one, one of 500 characters) make 18
        // requests, each of which must get 401 and a JSON error code.
        for (std::string token : {std::string(), std::string("made-up-token"), std::string(500, 'a')}) {
            auto answer = raw.Call(method, target, "", token);
            EXPECT_EQ(answer.status, 401) << target << " with '" << token.substr(0, 10) << "'";
            EXPECT_TRUE(answer.json.contains("code"));
        }
    }
    // Bob's token only ever reaches Bob's items.
    auto bobsView = raw.Call("GET", "/v1/cloudsave/items?keys=saveData", "", bob);
    EXPECT_EQ(bobsView.status, 200);
    // The request names no player, so the token alone decides whose items are read: a key only Ann
    // has saved gives Bob 200 with nothing in it, not an error.
    EXPECT_TRUE(bobsView.json["items"].empty());
    EXPECT_EQ(raw.Call("GET", "/v1/accounts/me", "", bob).json["username"], "bob.sec");
}

TEST_P(SecurityTest, TokensExpireAndSignOutEndsThem) {
    TestServer server(GetParam(), [](server::ServerConfig& c) { c.sessionLifetime = std::chrono::hours(1); });
    RawApi raw(server.url());
    std::string token = raw.SignUp("expiring");
    EXPECT_EQ(raw.Call("GET", "/v1/accounts/me", "", token).status, 200);
    // 61 minutes is just past the one-hour lifetime set above, so the token that worked a moment
    // ago has now run out.
    server.Advance(std::chrono::minutes(61));
    auto expired = raw.Call("GET", "/v1/accounts/me", "", token);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json["code"], "session_expired");

    // The first token is already dead, so sign-out needs a fresh one to show that it ends a live
    // session.
    auto again = raw.Call("POST", k_SignIn, Credentials("expiring", "Secret.Pass1"));
    std::string fresh = again.json["sessionToken"];
    EXPECT_EQ(raw.Call("POST", "/v1/accounts/sign-out", "", fresh).status, 204);
    EXPECT_EQ(raw.Call("GET", "/v1/accounts/me", "", fresh).status, 401);
}

TEST_P(SecurityTest, RepeatedWrongPasswordsPauseTheUsernameEvenForTheRightOne) {
    TestServer server(GetParam(), [](server::ServerConfig& c) { c.rateLimits.failuresPerUsername = 3; });
    RawApi raw(server.url());
    raw.SignUp("guarded");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(raw.Call("POST", k_SignIn, Credentials("guarded", "Wrong.Pass1")).status, 401);
    // Three failures use up the limit, so this fourth try gets 429 despite the right password. The
    // capitals show that failures count against the name regardless of case.
    auto paused = raw.Call("POST", k_SignIn, Credentials("GUARDED", "Secret.Pass1"));
    EXPECT_EQ(paused.status, 429);
    EXPECT_NE(paused.json["message"].get<std::string>().find("Too many failed sign-in attempts"), std::string::npos);
    // Other players are not held up.
    raw.SignUp("neighbour");
    EXPECT_EQ(raw.Call("POST", k_SignIn, Credentials("neighbour", "Secret.Pass1")).status, 200);
}

TEST_P(SecurityTest, OneAddressCanTryOnlySoOften) {
    TestServer server(GetParam(), [](server::ServerConfig& c) { c.rateLimits.attemptsPerAddress = 4; });
    RawApi raw(server.url());
    raw.SignUp("spray.one");  // 1
    // Attempts 2 to 4 of the address. A different name each time keeps the per-username limit out
    // of the result.
    for (const char* name : {"spray.two", "spray.three", "spray.four"})
        EXPECT_EQ(raw.Call("POST", k_SignIn, Credentials(name, "Wrong.Pass1")).status, 401);
    EXPECT_EQ(raw.Call("POST", k_SignIn, Credentials("spray.one", "Secret.Pass1")).status, 429);
    // Sign-up draws on the same count as sign-in, so a new name is refused as well.
    EXPECT_EQ(raw.Call("POST", "/v1/accounts/sign-up", Credentials("spray.five", "Secret.Pass1")).status, 429);
}

TEST_P(SecurityTest, OtherPlayersMetadataIsNeverSent) {
    TestServer server(GetParam());
    RawApi raw(server.url());
    std::string ann = raw.SignUp("ann.private");
    std::string bob = raw.SignUp("bob.private");
    raw.Call("POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":5,"metadata":{"Email":"ann@secret.example"}})", ann);
    raw.Call("POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":9,"metadata":{"Email":"bob@secret.example"}})", bob);
    for (const char* target : {"/v1/leaderboards/Tarnwick/tiers/normal/scores?limit=100", "/v1/leaderboards/Tarnwick/scores?limit=100"}) {
        auto page = raw.Call("GET", target, "", bob);
        ASSERT_EQ(page.status, 200);
        // The two score posts are not checked where they are made; a failed one would show here as
        // a missing row.
        EXPECT_EQ(page.json["results"].size(), 2u);
        // Searching the raw body finds a leaked address under any key, while the row check below
        // covers even the asker's own entry.
        EXPECT_EQ(page.body.find("@secret.example"), std::string::npos) << page.body;
        for (const auto& row : page.json["results"]) EXPECT_FALSE(row.contains("metadata"));
    }
    auto own = raw.Call("GET", "/v1/leaderboards/Tarnwick/scores/me", "", ann);
    // Also proves that the metadata was stored, so its absence from the pages above means it was
    // held back.
    EXPECT_NE(own.body.find("ann@secret.example"), std::string::npos);
    EXPECT_EQ(own.body.find("bob@secret.example"), std::string::npos);
}

TEST_P(SecurityTest, TheDatabaseHoldsOnlyHashesOfPasswordsAndTokens) {
    TestServer server(GetParam());
    RawApi raw(server.url());
    std::string token = raw.SignUp("hashed", "Plain.Text9");
    auto single = [&](const char* sql) {
        if (server.database()) return server.database()->Query(sql);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(server.DatabaseFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        // The result is not checked: a failed prepare leaves the statement null, the step then
        // yields no row, and the empty value fails the hash checks below.
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        std::string value;
        // Copied into a string here because SQLite's text pointer dies with the statement, which
        // must itself be finalized before the connection can close.
        if (sqlite3_step(statement) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    };
    std::string passwordHash = single("SELECT password_hash FROM accounts");
    std::string tokenHash = single("SELECT token_hash FROM sessions");
    // rfind from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(passwordHash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(passwordHash.find("Plain.Text9"), std::string::npos);
    EXPECT_EQ(tokenHash.size(), 64u);
    EXPECT_NE(tokenHash, token);
}

TEST_P(SecurityTest, TheAdminApiNeedsTheConfiguredToken) {
    {
        // With no admin token configured the admin API answers 403 whatever is sent; with one
        // configured, a wrong token gets 401.
        TestServer closed(GetParam(), [](server::ServerConfig& c) { c.adminToken.clear(); });
        RawApi raw(closed.url());
        EXPECT_EQ(raw.Call("GET", "/v1/admin/stats", "", "anything").status, 403);
        EXPECT_EQ(raw.Call("GET", "/v1/admin/stats", "", "").status, 403);
    }
    TestServer server(GetParam());
    RawApi raw(server.url());
    std::string player = raw.SignUp("not.admin");
    EXPECT_EQ(raw.Call("GET", "/v1/admin/stats").status, 401);
    EXPECT_EQ(raw.Call("GET", "/v1/admin/stats", "", player).status, 401);
    // The right token with one character added, so matching just its beginning is not enough.
    EXPECT_EQ(raw.Call("POST", "/v1/admin/leaderboards/Tarnwick/reset", "", std::string(k_AdminToken) + "x").status, 401);
    EXPECT_EQ(raw.Call("PUT", "/v1/admin/permissionData", R"({"enableStore":false})", player).status, 401);
    // The same call with the right token succeeds, so the 401s above came from the token and not
    // the path.
    EXPECT_EQ(raw.Call("GET", "/v1/admin/stats", "", k_AdminToken).status, 200);
}
