// Broken, hostile and oversized requests: each gets a 4xx with a JSON error, the server
// stays up, and nothing stored changes.

#include <gtest/gtest.h>

#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

// Gives every test a running server with one account that has a saved item and a score, and a
// snapshot of that state to compare with afterwards.
class BadInputTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A skip in the base class ends only its own SetUp, so without this line the fixture would
        // go on and start a server for a store that is to be skipped.
        if (IsSkipped()) return;
        server = std::make_unique<TestServer>(GetParam());
        raw = std::make_unique<RawApi>(server->url());
        token = raw->SignUp("steady");
        ASSERT_EQ(raw->Call("PUT", "/v1/cloudsave/items", R"({"items":{"saveData":"original"}})", token).status, 200);
        ASSERT_EQ(raw->Call("POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":77,"metadata":{"Email":"s@example.com"}})", token).status, 200);
        // Comes last, after both writes have succeeded, so the snapshot includes them.
        before = Snapshot();
    }

    // Gathers the operators' counts, the saved item, the board entry and the permission document
    // into one object. The counts would reveal an added account, the other parts a changed value.
    // Reading must not alter any of them, as the test compares two snapshots for equality.
    json Snapshot() {
        json snapshot = raw->Call("GET", "/v1/admin/stats", "", k_AdminToken).json;
        snapshot["item"] = raw->Call("GET", "/v1/cloudsave/items?keys=saveData", "", token).json["items"]["saveData"];
        snapshot["entry"] = raw->Call("GET", "/v1/leaderboards/Tarnwick/scores/me", "", token).json;
        snapshot["document"] = raw->Call("GET", "/permissionData.json").json;
        return snapshot;
    }

    // Declared before the client, so it is destroyed after it. Both are pointers because they are
    // created in SetUp, once it is known that the test will run.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<RawApi> raw;
    std::string token;
    json before;
};

INSTANTIATE_TEST_SUITE_P(Stores, BadInputTest, ::testing::Values(Store::Sqlite, Store::Postgres), StoreName);

TEST_P(BadInputTest, EveryBadRequestIsAJsonErrorAndChangesNothing) {
    struct Case {
        std::string method, target, body;
        bool withToken;
        int status;
    };
    // Two MiB of text, far more than a save request may carry.
    const std::string huge(2 * 1024 * 1024, 'x');
    // Some cases are less plain than they look. 1e999 is valid JSON but too large for a double.
    // The long metadata object is refused for its nine members, each of them fine by itself. The
    // sign-in with "' OR '1'='1" gets 401 rather than 400: it is looked up like any other name and
    // matches no account. The event with 5000 characters gets 413 although its body is tiny next
    // to the other one.
    const Case cases[] = {
        // Malformed JSON and wrong shapes
        {"POST", "/v1/accounts/sign-in", "{\"username\":", false, 400},
        {"POST", "/v1/accounts/sign-in", "[1,2,3]", false, 400},
        {"POST", "/v1/accounts/sign-in", R"({"username":5,"password":"x"})", false, 400},
        {"POST", "/v1/accounts/sign-up", R"({"username":"steady2"})", false, 400},
        {"PUT", "/v1/cloudsave/items", "not json at all", true, 400},
        {"PUT", "/v1/cloudsave/items", R"({"items":["saveData"]})", true, 400},
        {"PUT", "/v1/cloudsave/items", R"({"items":{}})", true, 400},
        {"GET", "/v1/cloudsave/items", "", true, 400},
        {"POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":"12"})", true, 400},
        {"POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":1e999})", true, 400},
        {"POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":1,"metadata":{"Email":5}})", true, 400},
        {"POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":1,"metadata":["Email"]})", true, 400},
        {"POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":1,"metadata":{"a":"1","b":"2","c":"3","d":"4","e":"5","f":"6","g":"7","h":"8","i":"9"}})", true, 400},
        {"GET", "/v1/leaderboards/Tarnwick/scores?offset=abc", "", true, 400},
        {"GET", "/v1/leaderboards/Tarnwick/scores?limit=1000", "", true, 400},
        {"GET", "/v1/leaderboards/Tarnwick/scores?limit=0", "", true, 400},
        {"POST", "/v1/analytics/events", R"({"events":[]})", true, 400},
        {"POST", "/v1/analytics/events", R"({"events":[{"name":"bad name!"}]})", true, 400},
        {"POST", "/v1/analytics/events", R"({"events":[{"name":"ok","params":[1]}]})", true, 400},
        {"POST", "/v1/analytics/events", R"({"events":[{"name":"ok","time":"yesterday"}]})", true, 400},
        {"PUT", "/v1/accounts/me/name", R"({"name":null})", true, 400},
        // Unknown boards and places
        {"POST", "/v1/leaderboards/Nope/scores", R"({"score":1})", true, 404},
        {"GET", "/v1/leaderboards/Tarnwick/tiers/gold/scores", "", true, 404},
        {"GET", "/v1/no/such/thing", "", true, 404},
        // SQL-looking text where names go
        {"POST", "/v1/accounts/sign-up", R"({"username":"x'); DROP TABLE accounts;--","password":"Secret.Pass1"})", false, 400},
        {"POST", "/v1/accounts/sign-in", R"({"username":"' OR '1'='1","password":"' OR '1'='1"})", false, 401},
        {"GET", "/v1/cloudsave/items?keys=saveData'%20OR%20'1'='1", "", true, 400},
        {"GET", "/v1/leaderboards/Tarnwick'%20OR%201=1--/scores", "", true, 404},
        // Oversized bodies
        {"PUT", "/v1/cloudsave/items", R"({"items":{"saveData":")" + huge + R"("}})", true, 413},
        {"POST", "/v1/analytics/events", R"({"events":[{"name":"big","params":{"x":")" + std::string(5000, 'y') + R"("}}]})", true, 413},
    };
    for (const auto& c : cases) {
        auto answer = raw->Call(c.method, c.target, c.body, c.withToken ? token : "");
        // The text is shortened so that a failure does not print two megabytes.
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target.substr(0, 80) << " -> " << answer.body.substr(0, 200);
        // Has to be an ASSERT: looking up a member in something other than an object would throw
        // in the lines below.
        ASSERT_TRUE(answer.json.is_object()) << c.target.substr(0, 80) << ": " << answer.body.substr(0, 200);
        EXPECT_TRUE(answer.json["code"].is_string());
        EXPECT_FALSE(answer.json.value("message", "").empty());
    }
    json after = Snapshot();
    // One comparison after all the cases: it shows that something was changed, but not by which
    // request.
    EXPECT_EQ(after, before);
}

TEST_P(BadInputTest, SqlLookingValuesAreStoredAsPlainText) {
    // The quote and the bracket would close a value pasted into an SQL statement, and the rest
    // would run as a statement of its own. Stored as plain text, it comes back letter by letter.
    const std::string sly = "'); DELETE FROM cloud_items; --";
    ASSERT_EQ(raw->Call("PUT", "/v1/cloudsave/items", json{{"items", {{"note", sly}}}}.dump(), token).status, 200);
    ASSERT_EQ(raw->Call("POST", "/v1/leaderboards/Tarnwick/scores",
                       json{{"score", 1}, {"metadata", {{"Email", sly}}}}.dump(), token).status, 200);
    ASSERT_EQ(raw->Call("PUT", "/v1/accounts/me/name", json{{"name", "Robert'); DROP--"}}.dump(), token).status, 200);
    auto items = raw->Call("GET", "/v1/cloudsave/items?keys=note&keys=saveData", "", token).json["items"];
    EXPECT_EQ(items["note"]["value"], sly);
    // The item saved in SetUp is still there, so the DELETE in the text was not carried out.
    EXPECT_EQ(items["saveData"]["value"], "original");
    auto entry = raw->Call("GET", "/v1/leaderboards/Tarnwick/scores/me", "", token).json;
    // The entry gives its metadata as a string containing JSON, so it has to be parsed a second
    // time.
    EXPECT_EQ(json::parse(entry["metadata"].get<std::string>())["Email"], sly);
    // Only the beginning is compared, because the server adds a "#" and more to the chosen name.
    EXPECT_EQ(entry["playerName"].get<std::string>().rfind("Robert'); DROP--#", 0), 0u);
    // The post of 1 did not lower the 77 from SetUp, although its metadata was taken over.
    EXPECT_EQ(entry["score"], 77);
}

TEST_P(BadInputTest, StoredObjectsKeepTheirMemberOrder) {
    // Written as text because the JSON type used here sorts the members of an object: building the
    // body with it would send alpha, mid, zeta and leave no order to test.
    const std::string body = R"({"items":{"ordered":{"zeta":1,"alpha":[true,null,2.5],"mid":{"b":"x","a":"y"}}}})";
    ASSERT_EQ(raw->Call("PUT", "/v1/cloudsave/items", body, token).status, 200);
    auto answer = raw->Call("GET", "/v1/cloudsave/items?keys=ordered", "", token);
    // Searches the raw answer for the same reason: once parsed, both orders would compare as
    // equal. The inner object has "b" before "a", so nested members are covered too.
    EXPECT_NE(answer.body.find(R"("value":{"zeta":1,"alpha":[true,null,2.5],"mid":{"b":"x","a":"y"}})"), std::string::npos)
        << answer.body;
}
