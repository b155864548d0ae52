// A single-machine deployment copied into PostgreSQL: every record arrives, the players
// sign in with their old passwords and find their saves and ranks, and the copy goes only
// into an empty database.

#include <gtest/gtest.h>

#include <cstdio>

#include "server/storage/StoreCopier.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

namespace {

// Runs the executable's migrate command; its exit status and what it printed.
std::pair<int, std::string> RunMigrate(const std::string& from, const std::string& to) {
    const std::string command =
        std::string(TARNWICK_SERVER_EXE) + " migrate --from '" + from + "' --to '" + to + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace

TEST(MigrateTest, ADeploymentArrivesWholeAndPlaysOn) {
    if (!TestDatabase::ClusterUrl()) GTEST_SKIP() << TestDatabase::k_NoClusterMessage;
    TempFolder folder;
    const auto file = folder.Path() / "server" / "tarnwick.db";
    json before;
    std::string ann, annsName, device;
    {
        TestServer old([&](server::ServerConfig& c) { c.dataFolder = folder.Path() / "server"; });
        RawApi raw(old.url());
        ann = raw.SignUp("moving.ann");
        std::string bob = raw.SignUp("moving.bob");
        annsName = raw.Call("PUT", "/v1/accounts/me/name", R"({"name":"Ann Ünïcode 🏃"})", ann).json["name"];
        ASSERT_EQ(raw.Call("PUT", "/v1/cloudsave/items", R"({"items":{"saveData":{"coins":12,"x":[1,2.5]}}})", ann).status,
                  200);
        ASSERT_EQ(raw.Call("PUT", "/v1/cloudsave/items", R"({"items":{"saveData":"second"}})", ann).status, 200);
        raw.Call("POST", "/v1/leaderboards/Diamonds_Leaderboard/scores", R"({"score":3})", bob);
        raw.Call("POST", "/v1/admin/leaderboards/Diamonds_Leaderboard/reset", "", k_AdminToken);  // an archive row
        raw.Call("POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":1234.125,"metadata":{"Email":"a@b.c"}})", ann);
        raw.Call("POST", "/v1/leaderboards/Tarnwick/scores", R"({"score":99})", bob);
        raw.Call("PUT", "/v1/admin/permissionData", R"({"enableStore":false})", k_AdminToken);
        raw.Call("POST", "/v1/analytics/events", R"({"events":[{"name":"a","params":{"k":"v"}},{"name":"b"}]})", ann);
        device = raw.Call("POST", "/v1/push/devices", "{}", ann).json["registrationToken"];
        raw.Call("POST", "/v1/admin/push", R"({"all":true,"data":{"n":"waiting"}})", k_AdminToken);
        before = raw.Call("GET", "/v1/admin/stats", "", k_AdminToken).json;
    }

    TestDatabase target;
    auto reports = server::StoreCopier::Copy(file, target.url());
    for (const auto& table : reports) EXPECT_TRUE(table.matches()) << table.table;
    EXPECT_EQ(reports.size(), 11u);  // every table, the posts waiting for their replay and push queues too

    TestServer moved([&](server::ServerConfig& c) { c.database = target.url(); });
    RawApi raw(moved.url());
    auto after = raw.Call("GET", "/v1/admin/stats", "", k_AdminToken).json;
    EXPECT_EQ(after, before);
    auto signIn = raw.Call("POST", "/v1/accounts/sign-in", R"({"username":"moving.ann","password":"Secret.Pass1"})");
    ASSERT_EQ(signIn.status, 200);
    const std::string token = signIn.json["sessionToken"];
    EXPECT_EQ(raw.Call("GET", "/v1/accounts/me/name", "", ann).json["name"], annsName) << "old sessions hold";
    auto item = raw.Call("GET", "/v1/cloudsave/items?keys=saveData", "", token).json["items"]["saveData"];
    EXPECT_EQ(item["value"], "second");
    EXPECT_EQ(item["version"], 2);
    auto entry = raw.Call("GET", "/v1/leaderboards/Tarnwick/scores/me", "", token).json;
    EXPECT_EQ(entry["score"], 1234.125);
    EXPECT_EQ(entry["rank"], 0);
    EXPECT_EQ(raw.Call("GET", "/permissionData.json").json, json::parse(R"({"enableStore":false})"));
    // New events carry on after the copied ones.
    EXPECT_EQ(raw.Call("POST", "/v1/analytics/events", R"({"events":[{"name":"c"}]})", token).status, 202);
    // A device keeps its registration and the message waiting for it, and new ones queue behind.
    EXPECT_EQ(raw.Call("POST", "/v1/admin/push", R"({"all":true,"data":{"n":"new"}})", k_AdminToken).json["devices"], 1);
    auto pushed = raw.Call("GET", "/v1/push/messages?waitMs=0", "", device).json["messages"];
    ASSERT_EQ(pushed.size(), 2u) << pushed;
    EXPECT_EQ(pushed[0]["data"]["n"], "waiting");
    EXPECT_EQ(pushed[1]["data"]["n"], "new");

    // The command says so too, and never copies into a database that holds records.
    auto [status, output] = RunMigrate("sqlite:" + file.string(), target.url());
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("copy only into a new database"), std::string::npos) << output;
    TestDatabase fresh;
    std::tie(status, output) = RunMigrate("sqlite:" + file.string(), fresh.url());
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("every record was copied"), std::string::npos) << output;
    EXPECT_NE(output.find("accounts: 2 rows, 2 copied"), std::string::npos) << output;
}
