// The service's small rules: account input, reset schedules, the rate limiter and the
// config file.

#include <gtest/gtest.h>

#include <fstream>

#include "server/ServerConfig.h"
#include "server/security/AccountRules.h"
#include "server/security/RateLimiter.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using server::AccountRules;
using server::ResetSchedule;

TEST(AccountRulesTest, UsernamesAndPasswords) {
    struct Case {
        std::string text;
        bool username, password;
    };
    const Case cases[] = {
        {"ab", false, false},
        {"abc", true, false},
        {"abcdefghijklmnopqrst", true, false},
        {"abcdefghijklmnopqrstu", false, false},
        {"a.b,c@d_e-f", true, false},
        {"with space", false, false},
        {"x'; DROP TABLE--", false, false},
        {"Abcdef1.", true, true},
        {"Abcdef1", true, false},
        {"abcdef1.", true, false},
        {"ABCDEF1.", true, false},
        {"Abcdefg.", true, false},
        {"Abcdefg1", true, false},
        {"Abcdef1!", false, false},
        {"Abcdefgh1.Abcdefgh1.Abcdefgh1.", false, true},
        {"Abcdefgh1.Abcdefgh1.Abcdefgh1.x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountRules::CheckUsername(c.text).ok(), c.username) << c.text;
        EXPECT_EQ(AccountRules::CheckPassword(c.text).ok(), c.password) << c.text;
    }
    EXPECT_TRUE(AccountRules::CheckDisplayName(" Ann "));
    EXPECT_FALSE(AccountRules::CheckDisplayName("An"));
    EXPECT_TRUE(AccountRules::CheckDisplayName("Ünïcødé"));
    EXPECT_NE(AccountRules::CheckDisplayName("An").error().find("3 to 32 characters"), std::string::npos);
}

TEST(ResetScheduleTest, PeriodsStartAtMidnightUtc) {
    // 2024-05-08 is a Wednesday; 2024-05-06 the Monday before.
    const std::int64_t wednesdayNoon = 1715169600000;  // 2024-05-08T12:00:00Z
    const std::int64_t monday = 1714953600000;         // 2024-05-06T00:00:00Z
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Weekly, wednesdayNoon), monday);
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Weekly, monday), monday);
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Weekly, monday - 1), monday - 7 * 86400000LL);
    EXPECT_EQ(ResetSchedule::NextPeriodStart(ResetSchedule::Kind::Weekly, wednesdayNoon), monday + 7 * 86400000LL);
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Daily, wednesdayNoon), wednesdayNoon - 12 * 3600000LL);
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Monthly, wednesdayNoon), 1714521600000);  // May 1st
    EXPECT_EQ(ResetSchedule::NextPeriodStart(ResetSchedule::Kind::Monthly, wednesdayNoon), 1717200000000);  // June 1st
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Never, wednesdayNoon), 0);
}

TEST(RateLimiterTest, CountsInASlidingWindow) {
    server::RateLimiter limiter(3, std::chrono::seconds(60));
    auto t = server::RateLimiter::Clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(limiter.IsLimited("u", t));
        limiter.Record("u", t);
    }
    EXPECT_TRUE(limiter.IsLimited("u", t));
    EXPECT_FALSE(limiter.IsLimited("other", t));
    EXPECT_FALSE(limiter.IsLimited("u", t + std::chrono::seconds(61)));
    limiter.Forget("u");
    EXPECT_FALSE(limiter.IsLimited("u", t));
}

TEST(ServerConfigTest, ReadsAFileAndRefusesMistakes) {
    TempFolder folder;
    auto write = [&](const std::string& text) {
        std::ofstream(folder.Path() / "config.json") << text;
        return folder.Path() / "config.json";
    };
    server::ServerConfig config;
    config.LoadFile(write(R"({"port": 0, "passwordHashCost": "moderate", "boards": [
        {"id": "Daily", "reset": "daily", "keep": "latest", "tiers": [{"id": "normal"}, {"id": "gold", "minScore": 100}]}]})"));
    EXPECT_EQ(config.port, 0);
    EXPECT_EQ(config.hashCost, server::PasswordHasher::Cost::Moderate);
    ASSERT_EQ(config.boards.size(), 1u);
    EXPECT_FALSE(config.boards[0].keepBest);
    EXPECT_EQ(config.boards[0].TierFor(99), "normal");
    EXPECT_EQ(config.boards[0].TierFor(100), "gold");

    for (std::string bad : {R"({"prot": 1})", R"({"port": "eighty"})", R"({"boards": [{"id": "x", "reset": "hourly"}]})",
                            R"({"boards": [{"id": "x"}, {"id": "x"}]})", "not json", R"({"passwordHashCost": "none"})"}) {
        server::ServerConfig fresh;
        EXPECT_THROW(fresh.LoadFile(write(bad)), std::runtime_error) << bad;
    }
}

// Each limit lands in its own field (distinct values show a swap), and a limit the server
// does not know is refused.
TEST(ServerConfigTest, EveryRequestLimitIsReadIntoItsOwnField) {
    server::ServerConfig config;
    config.Apply(nlohmann::json::parse(R"({"limits": {"maxBodyBytes": 1, "maxKeyLength": 2, "maxKeysPerRequest": 3,
        "maxItemsPerPlayer": 4, "maxValueBytes": 5, "maxMetadataKeys": 6, "maxMetadataKeyLength": 7,
        "maxMetadataValueBytes": 8, "maxPageSize": 9, "maxAnalyticsBatch": 10, "maxAnalyticsEventBytes": 11,
        "maxDocumentBytes": 12}})"));
    const server::RequestLimits& l = config.limits;
    EXPECT_EQ(l.maxBodyBytes, 1u);
    EXPECT_EQ(l.maxKeyLength, 2u);
    EXPECT_EQ(l.maxKeysPerRequest, 3u);
    EXPECT_EQ(l.maxItemsPerPlayer, 4);
    EXPECT_EQ(l.maxValueBytes, 5u);
    EXPECT_EQ(l.maxMetadataKeys, 6u);
    EXPECT_EQ(l.maxMetadataKeyLength, 7u);
    EXPECT_EQ(l.maxMetadataValueBytes, 8u);
    EXPECT_EQ(l.maxPageSize, 9);
    EXPECT_EQ(l.maxAnalyticsBatch, 10u);
    EXPECT_EQ(l.maxAnalyticsEventBytes, 11u);
    EXPECT_EQ(l.maxDocumentBytes, 12u);

    server::ServerConfig partial;
    partial.Apply(nlohmann::json::parse(R"({"limits": {"maxPageSize": 50}})"));
    EXPECT_EQ(partial.limits.maxPageSize, 50);
    EXPECT_EQ(partial.limits.maxBodyBytes, server::RequestLimits{}.maxBodyBytes);

    server::ServerConfig fresh;
    try {
        fresh.Apply(nlohmann::json::parse(R"({"limits": {"maxBodyBytes": 1, "maxBodyByte": 2}})"));
        ADD_FAILURE() << "an unknown limit was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unknown setting \"maxBodyByte\" in limits");
    }
}

TEST(ServerConfigTest, EveryConnectionLimitIsReadIntoItsOwnFieldAndChecked) {
    server::ServerConfig config;
    config.Apply(nlohmann::json::parse(R"({"ioThreads": 3, "connections": {"headTimeoutSeconds": 4,
        "bodyTimeoutSeconds": 5, "writeTimeoutSeconds": 6, "maxConnections": 7, "maxHeaders": 8,
        "maxHeadBytes": 9000}})"));
    const server::ConnectionLimits& c = config.connections;
    EXPECT_EQ(config.ioThreads, 3u);
    EXPECT_EQ(c.headTimeout, std::chrono::seconds(4));
    EXPECT_EQ(c.bodyTimeout, std::chrono::seconds(5));
    EXPECT_EQ(c.writeTimeout, std::chrono::seconds(6));
    EXPECT_EQ(c.maxConnections, 7u);
    EXPECT_EQ(c.maxHeaders, 8u);
    EXPECT_EQ(c.maxHeadBytes, 9000u);

    for (std::string bad : {R"({"connections": {"headTimeoutSeconds": 0}})", R"({"connections": {"maxConnections": 0}})",
                            R"({"connections": {"maxHeaders": 0}})", R"({"connections": {"maxHeadBytes": 100}})",
                            R"({"connections": {"idleSeconds": 5}})", R"({"ioThreads": 0})"}) {
        server::ServerConfig fresh;
        EXPECT_THROW(fresh.Apply(nlohmann::json::parse(bad)), std::runtime_error) << bad;
    }
}

TEST(ServerConfigTest, EveryHashCostIsKnownByItsName) {
    using Cost = server::PasswordHasher::Cost;
    const std::pair<const char*, Cost> costs[] = {
        {"minimum", Cost::Minimum}, {"interactive", Cost::Interactive}, {"moderate", Cost::Moderate},
        {"sensitive", Cost::Sensitive}};
    for (const auto& [name, cost] : costs) EXPECT_EQ(server::PasswordHasher::ParseCost(name), cost) << name;
    EXPECT_THROW(server::PasswordHasher::ParseCost("Interactive"), std::invalid_argument);
    EXPECT_THROW(server::PasswordHasher::ParseCost(""), std::invalid_argument);

    // Each cost hashes with limits of its own: a cheap hash is due for a rehash at every other.
    server::PasswordHasher cheapest(Cost::Minimum);
    const std::string hash = cheapest.Hash("correct horse");
    for (const auto& [name, cost] : costs)
        EXPECT_EQ(server::PasswordHasher(cost).NeedsRehash(hash), cost != Cost::Minimum) << name;
}

TEST(ServerConfigTest, DefaultsNameTheGamesBoards) {
    server::ServerConfig config;
    ASSERT_EQ(config.boards.size(), 3u);
    EXPECT_EQ(config.FindBoard("Tarnwick")->reset, ResetSchedule::Kind::Never);
    EXPECT_EQ(config.FindBoard("Weekly_Leaderboard")->reset, ResetSchedule::Kind::Weekly);
    EXPECT_EQ(config.FindBoard("Diamonds_Leaderboard")->reset, ResetSchedule::Kind::Never);
    for (const auto& board : config.boards) {
        EXPECT_TRUE(board.descending);
        EXPECT_TRUE(board.keepBest);
        EXPECT_TRUE(board.HasTier("normal"));
    }
    EXPECT_EQ(config.hashCost, server::PasswordHasher::Cost::Interactive);
    EXPECT_TRUE(config.adminToken.empty());
}

TEST(ServerConfigTest, TheExampleConfigIsValidAndMatchesTheDefaults) {
    server::ServerConfig config;
    config.LoadFile(TARNWICK_EXAMPLE_CONFIG);
    server::ServerConfig defaults;
    ASSERT_EQ(config.boards.size(), defaults.boards.size());
    for (size_t i = 0; i < config.boards.size(); ++i) {
        EXPECT_EQ(config.boards[i].id, defaults.boards[i].id);
        EXPECT_EQ(config.boards[i].reset, defaults.boards[i].reset);
    }
    EXPECT_EQ(config.defaultPermissionDocument, defaults.defaultPermissionDocument);
}
