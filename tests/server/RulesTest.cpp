// The service's small rules: account input, reset schedules, the rate limiter and the
// config file.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "server/ServerConfig.h"
#include "server/security/AccountRules.h"
#include "server/security/ClientAddress.h"
#include "server/http/WorkerPool.h"
#include "server/security/RateLimiter.h"
#include "server/security/SignInDelays.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using server::AccountRules;
using server::ResetSchedule;

// Each text goes through both checks, since the two rules overlap but differ. Usernames run from 3
// to 20 characters, passwords from 8 to 30, and the table has a text at each limit and one just
// past it.
TEST(AccountRulesTest, UsernamesAndPasswords) {
    struct Case {
        std::string text;
        bool username, password;
    };
    // Four eight-character texts each lack one thing a password needs: a capital, a small letter,
    // a digit or a symbol. Abcdef1! has the length, letters and digit but is still refused, so an
    // exclamation mark does not serve as the symbol, nor may it stand in a username.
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
    // Passes whether or not the outer spaces count, as five characters or as three; An is one
    // short of the minimum.
    EXPECT_TRUE(AccountRules::CheckDisplayName(" Ann "));
    EXPECT_FALSE(AccountRules::CheckDisplayName("An"));
    EXPECT_TRUE(AccountRules::CheckDisplayName("Ünïcødé"));
    EXPECT_NE(AccountRules::CheckDisplayName("An").error().find("3 to 32 characters"), std::string::npos);
}

// Every name here has at least three code points, so the length rule is not what refuses the bad
// ones. The right-to-left override appears in both a refused and an accepted name: such a
// character does not spoil a name, it just does not count as visible.
TEST(AccountRulesTest, DisplayNamesNeedAVisibleCharacter) {
    const std::pair<const char*, bool> names[] = {
        {"\u200B\u200B\u200B", false},              // zero-width spaces
        {"\u202E\u202E\u202E\u202E", false},        // right-to-left overrides alone
        {"\u202Eabc", true},                         // with letters they draw something
        {"\u00A0\u3000\u2003", false},              // wide and no-break spaces
        {"\u2066\u2069\u200F\uFEFF", false},        // isolates, marks, a byte-order mark
        {"\u0301\u0301\u0301", false},              // combining accents with nothing to sit on
        {"\u3164\u3164\u3164", false},              // Hangul fillers
        {"\U000E0041\U000E0042\U000E0043", false},  // tag characters
        {"\u0647\u064A\u062B\u0645", true},        // Arabic letters
        {"\u6771\u4EAC\u99C5", true},               // CJK
        {"\U0001F3C3\U0001F3C3\U0001F3C3", true},   // emoji
    };
    for (const auto& [name, fine] : names) EXPECT_EQ(AccountRules::CheckDisplayName(name).ok(), fine) << name;
    // The exact message shows which rule refused the name, as a length error would read
    // differently.
    EXPECT_EQ(AccountRules::CheckDisplayName("\u200B\u200B\u200B").error(), "Names need at least one visible character.");
}

// One moment, Wednesday noon, is placed in periods of each kind. Times are milliseconds since the
// epoch, and both ends of a period are worked out in UTC.
TEST(ResetScheduleTest, PeriodsStartAtMidnightUtc) {
    // 2024-05-08 is a Wednesday; 2024-05-06 the Monday before.
    const std::int64_t wednesdayNoon = 1715169600000;  // 2024-05-08T12:00:00Z
    // Two and a half days before wednesdayNoon: 1715169600000 - 1714953600000 = 216000000 ms,
    // which is 60 hours.
    const std::int64_t monday = 1714953600000;         // 2024-05-06T00:00:00Z
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Weekly, wednesdayNoon), monday);
    // A period includes its first millisecond: Monday 00:00 already belongs to the new week, while
    // one millisecond earlier still gives the Monday seven days before.
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Weekly, monday), monday);
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Weekly, monday - 1), monday - 7 * 86400000LL);
    EXPECT_EQ(ResetSchedule::NextPeriodStart(ResetSchedule::Kind::Weekly, wednesdayNoon), monday + 7 * 86400000LL);
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Daily, wednesdayNoon), wednesdayNoon - 12 * 3600000LL);
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Monthly, wednesdayNoon), 1714521600000);  // May 1st
    // Months have no fixed length, so the next start has to come from the calendar: from May 1st
    // it is 31 days, or 2678400000 ms.
    EXPECT_EQ(ResetSchedule::NextPeriodStart(ResetSchedule::Kind::Monthly, wednesdayNoon), 1717200000000);  // June 1st
    // A schedule that never resets has no boundary to find and gets 0, the epoch, as its start.
    EXPECT_EQ(ResetSchedule::PeriodStart(ResetSchedule::Kind::Never, wednesdayNoon), 0);
}

TEST(RateLimiterTest, ABucketPerKeyThatRefillsOverThePeriod) {
    // Three units per 60 seconds. A new key starts with a full bucket, and Take returns nothing
    // when the units are granted or the seconds to wait when they are not. Three takes at the same
    // moment empty it, and the fourth has to wait 60 / 3 = 20 s.
    server::RateLimiter limiter(3, std::chrono::seconds(60));
    const server::TimeMs t = 1000000;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(limiter.Take("u", t)) << i;
    auto wait = limiter.Take("u", t);
    ASSERT_TRUE(wait);
    EXPECT_EQ(*wait, 20);  // one unit comes back every 20 s
    EXPECT_FALSE(limiter.Take("other", t));
    // After 19 s only 19/20 of a unit is back, so this is refused. The refusal must neither use up
    // that fraction nor restart the refill: at 21 s the bucket holds 1.05 units and the next take
    // goes through.
    EXPECT_TRUE(limiter.Take("u", t + 19000));
    EXPECT_FALSE(limiter.Take("u", t + 21000));
    // Several units at once: all or nothing.
    EXPECT_TRUE(limiter.Take("other", t, 3));
    // One unit of this key was taken earlier, leaving two. The request for three was refused
    // without taking any, so two can still be had.
    EXPECT_FALSE(limiter.Take("other", t, 2));
    // A limit of 0 turns the limiter off, and even 1000 units at once are granted.
    EXPECT_FALSE(server::RateLimiter(0, std::chrono::seconds(60)).Take("u", t, 1000));  // off
}

TEST(RateLimiterTest, TheTableStaysWithinItsBound) {
    // Room for 100 keys, while 1000 different ones arrive a millisecond apart. The bound is
    // checked after each take, so the table may not overshoot it even briefly.
    server::RateLimiter limiter(2, std::chrono::seconds(60), 100);
    for (int i = 0; i < 1000; ++i) {
        limiter.Take(std::string(1000, 'k') + std::to_string(i), 1000 + i);
        ASSERT_LE(limiter.trackedKeys(), 100u);
    }
    // The newest keys are still counted.
    limiter.Take(std::string(1000, 'k') + "999", 2000);
    // Key 999 was taken in the loop at 1999 and again at 2000, which uses up its two units; one
    // millisecond gives back next to nothing. Had the key been dropped when room was made, it
    // would have come back with a full bucket and this take would pass.
    EXPECT_TRUE(limiter.Take(std::string(1000, 'k') + "999", 2000));
}

// BeginAttempt returns nothing when the attempt may go ahead and the seconds to wait when it may
// not. An attempt let through counts as a failure from the start, without a further call, and
// Succeeded takes that back.
TEST(SignInDelaysTest, FreeFailuresThenGrowingWaitsUntilASuccess) {
    server::SignInDelays::Settings settings;
    settings.freeFailures = 3;
    settings.firstDelay = std::chrono::seconds(2);
    settings.longestDelay = std::chrono::seconds(10);
    server::SignInDelays delays(settings);
    server::TimeMs t = 5000000;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(delays.BeginAttempt("ann", t)) << i;
    // The third failure set a wait of 2 s, then 4, 8 and 10 (the longest) after each attempt.
    for (int expected : {2, 4, 8, 10, 10}) {
        // Asking during a wait returns what is left of it. The waits double from 2 to 4 to 8, and
        // the next would be 16 but is cut to the longest, 10.
        auto wait = delays.BeginAttempt("ann", t);
        ASSERT_TRUE(wait);
        EXPECT_EQ(*wait, expected);
        // One millisecond before the end the name is still held. This refused attempt must not
        // lengthen the wait, or the one at the exact end below would be refused too.
        EXPECT_TRUE(delays.BeginAttempt("ann", t + expected * 1000 - 1));
        t += expected * 1000;
        // Allowed at the very millisecond the wait ends. This attempt counts as the next failure
        // and sets the wait the following round expects.
        EXPECT_FALSE(delays.BeginAttempt("ann", t));
    }
    EXPECT_FALSE(delays.BeginAttempt("bob", t));  // another username is not held up
    delays.Succeeded("ann");
    // The clock has not moved and a 10 s wait was pending, so these pass only because the success
    // cleared both the wait and the count.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(delays.BeginAttempt("ann", t)) << i;
    // Quiet for the forget time (15 minutes by default): the count starts again.
    t += 15 * 60 * 1000;
    EXPECT_FALSE(delays.BeginAttempt("ann", t));
    // The second attempt is the one that tells. The earlier 2 s wait was over in any case, but had
    // the old count of three been kept, the attempt just before would have been the fourth failure
    // and this one would be held.
    EXPECT_FALSE(delays.BeginAttempt("ann", t));
}

// The header is read from the right, starting at the peer: as long as the address reached is a
// listed proxy, the entry to its left is believed. The first address that is not a proxy is the
// client.
TEST(ClientAddressTest, ForwardedAddressesCountOnlyFromTrustedProxies) {
    const std::vector<std::string> proxies{"10.0.0.1", "10.0.0.2"};
    struct Case {
        const char *peer, *forwarded, *client;
    };
    const Case cases[] = {
        {"203.0.113.9", "198.51.100.7", "203.0.113.9"},               // not a proxy: the header is anyone's
        {"10.0.0.1", "", "10.0.0.1"},                                 // a proxy's own request
        {"10.0.0.1", "198.51.100.7", "198.51.100.7"},
        {"10.0.0.1", "1.1.1.1, 198.51.100.7", "198.51.100.7"},        // the left part is the client's to write
        {"10.0.0.1", "198.51.100.7, 10.0.0.2", "198.51.100.7"},       // through two proxies
        {"10.0.0.1", "198.51.100.7,garbage", "10.0.0.1"},             // unreadable: the last readable hop
        {"10.0.0.1", "2001:db8::1", "2001:db8::1"},
        {"10.0.0.1", "10.0.0.2", "10.0.0.2"},                         // nothing but proxies
    };
    for (const auto& c : cases)
        EXPECT_EQ(server::ClientAddress::Resolve(c.peer, c.forwarded, proxies), c.client) << c.peer << " / " << c.forwarded;
    // With no proxies listed the header is ignored, although the same peer and header gave the
    // forwarded address above.
    EXPECT_EQ(server::ClientAddress::Resolve("10.0.0.1", "198.51.100.7", {}), "10.0.0.1");
}

TEST(ServerConfigTest, ReadsAFileAndRefusesMistakes) {
    TempFolder folder;
    // Replaces the file each time, since opening the stream truncates it. The stream is closed at
    // the end of its statement, so LoadFile finds the whole text.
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
    // "keep": "latest" turns keepBest off; it is on by default.
    EXPECT_FALSE(config.boards[0].keepBest);
    // minScore is inclusive: 99 stays in normal, the tier without a minimum, and 100 is already
    // gold.
    EXPECT_EQ(config.boards[0].TierFor(99), "normal");
    EXPECT_EQ(config.boards[0].TierFor(100), "gold");

    for (std::string bad : {R"({"prot": 1})", R"({"port": "eighty"})", R"({"boards": [{"id": "x", "reset": "hourly"}]})",
                            R"({"boards": [{"id": "x"}, {"id": "x"}]})", "not json", R"({"passwordHashCost": "none"})"}) {
        // A new object for each case, so that nothing read from an earlier file affects the
        // result.
        server::ServerConfig fresh;
        // LoadFile has to turn different failures into runtime_error. The JSON library's
        // exceptions and the invalid_argument that ParseCost throws are not derived from it and
        // would fail this check if they came through as they are.
        EXPECT_THROW(fresh.LoadFile(write(bad)), std::runtime_error) << bad;
    }
}

TEST(ServerConfigTest, TheDatabaseAndTheRequestLogAreReadAndChecked) {
    TempFolder folder;
    auto write = [&](const std::string& text) {
        std::ofstream(folder.Path() / "config.json") << text;
        return folder.Path() / "config.json";
    };
    server::ServerConfig config;
    config.LoadFile(write(R"({"database": "postgresql://game@db:5432/tarnwick", "requestLog": true})"));
    EXPECT_EQ(config.database, "postgresql://game@db:5432/tarnwick");
    EXPECT_TRUE(config.requestLog);
    // The second file is loaded into the same object, so a setting given again must replace the
    // old value, also when it goes from true back to false.
    config.LoadFile(write(R"({"database": "sqlite:/srv/tarnwick.db", "requestLog": false})"));
    EXPECT_EQ(config.database, "sqlite:/srv/tarnwick.db");
    EXPECT_FALSE(config.requestLog);
    // A number where true or false belongs was read as true before it was checked.
    for (std::string bad : {R"({"requestLog": 1})", R"({"requestLog": "yes"})", R"({"database": "mysql://x"})",
                            R"({"database": "sqlite:"})", R"({"database": 5})"}) {
        server::ServerConfig fresh;
        // The database needs a known scheme with something after it: "sqlite:" alone names no file
        // and is refused just like the unknown mysql scheme.
        EXPECT_THROW(fresh.LoadFile(write(bad)), std::runtime_error) << bad;
    }
}

// The metrics listener is off unless asked for, on loopback unless told; the environment
// comes over the file, as for the database.
TEST(ServerConfigTest, TheMetricsListenerComesFromTheFileAndTheEnvironment) {
    server::ServerConfig config;
    EXPECT_EQ(config.metricsPort, -1);
    EXPECT_EQ(config.metricsAddress, "127.0.0.1");
    config.Apply(nlohmann::json::parse(R"({"metricsPort": 9100, "metricsAddress": "10.0.0.7"})"));
    EXPECT_EQ(config.metricsPort, 9100);
    EXPECT_EQ(config.metricsAddress, "10.0.0.7");
    // The value -1 means off, but -2 is an error and not another way to say it; 70000 lies above
    // the highest port, 65535. Apply gets the parsed JSON directly here, and the test leaves open
    // which exception type reports the mistake.
    for (std::string bad : {R"({"metricsPort": 70000})", R"({"metricsPort": -2})", R"({"metricsPort": "9100"})",
                            R"({"metricsAddress": ""})", R"({"metricsAddress": 7})"}) {
        server::ServerConfig fresh;
        EXPECT_ANY_THROW(fresh.Apply(nlohmann::json::parse(bad))) << bad;
    }

    setenv("TARNWICK_METRICS_PORT", "9200", 1);
    setenv("TARNWICK_METRICS_ADDRESS", "0.0.0.0", 1);
    // Runs after Apply, and that order gives the environment the last word: 9200 replaces the 9100
    // set before.
    config.ApplyEnvironment();
    EXPECT_EQ(config.metricsPort, 9200);
    EXPECT_EQ(config.metricsAddress, "0.0.0.0");
    // The whole text has to be a plain number. The first has letters O in place of zeros, 65536 is
    // one above the highest port, and the last begins with a space, which the standard conversion
    // functions would skip over.
    for (const char* bad : {"91OO", "65536", "-5", " 9100"}) {
        setenv("TARNWICK_METRICS_PORT", bad, 1);
        server::ServerConfig fresh;
        EXPECT_THROW(fresh.ApplyEnvironment(), std::runtime_error) << bad;
    }
    // The environment belongs to the whole process, so values left here would reach any later test
    // that calls ApplyEnvironment.
    unsetenv("TARNWICK_METRICS_PORT");
    unsetenv("TARNWICK_METRICS_ADDRESS");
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

    // A limits object that names one setting leaves the others at their defaults; it does not
    // replace the whole group.
    server::ServerConfig partial;
    partial.Apply(nlohmann::json::parse(R"({"limits": {"maxPageSize": 50}})"));
    EXPECT_EQ(partial.limits.maxPageSize, 50);
    EXPECT_EQ(partial.limits.maxBodyBytes, server::RequestLimits{}.maxBodyBytes);

    server::ServerConfig fresh;
    // The message itself is checked, which EXPECT_THROW cannot do. It has to name the misspelt key
    // and its section, although the correctly spelt one beside it is fine.
    try {
        fresh.Apply(nlohmann::json::parse(R"({"limits": {"maxBodyBytes": 1, "maxBodyByte": 2}})"));
        ADD_FAILURE() << "an unknown limit was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unknown setting \"maxBodyByte\" in limits");
    }
}

TEST(ServerConfigTest, EveryConnectionLimitIsReadIntoItsOwnFieldAndChecked) {
    server::ServerConfig config;
    // The values count upwards so that a swap shows. maxHeadBytes is the exception at 9000 because
    // small values are refused, as 100 is below.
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

    // Zero is refused for these limits and does not mean unlimited; 100 is too small for a request
    // head, and an unknown key in the group is an error as well.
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
    // Names must match in case, and an empty one does not fall back to a default. ParseCost throws
    // invalid_argument here, whereas a bad cost in a config file is expected as runtime_error.
    EXPECT_THROW(server::PasswordHasher::ParseCost("Interactive"), std::invalid_argument);
    EXPECT_THROW(server::PasswordHasher::ParseCost(""), std::invalid_argument);

    // Each cost hashes with limits of its own: a cheap hash is due for a rehash at every other.
    server::PasswordHasher cheapest(Cost::Minimum);
    // The hash carries the limits it was made with, so a hasher of another cost can tell from the
    // text alone that it differs. Minimum is the one cost that finds nothing to redo.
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
    // The default admin token is empty, and a server without one answers /metrics with 403 on its
    // main port, as ObserveTest shows.
    EXPECT_EQ(config.hashCost, server::PasswordHasher::Cost::Interactive);
    EXPECT_TRUE(config.adminToken.empty());
}

TEST(ServerConfigTest, TheExampleConfigIsValidAndMatchesTheDefaults) {
    server::ServerConfig config;
    config.LoadFile(TARNWICK_EXAMPLE_CONFIG);
    server::ServerConfig defaults;
    // Must hold before the loop, which indexes both lists with the same i. The boards are compared
    // in order, so swapping two of them in the example file fails as well.
    ASSERT_EQ(config.boards.size(), defaults.boards.size());
    for (size_t i = 0; i < config.boards.size(); ++i) {
        EXPECT_EQ(config.boards[i].id, defaults.boards[i].id);
        EXPECT_EQ(config.boards[i].reset, defaults.boards[i].reset);
    }
    // The example spells out the permission document, so a change to the built-in default has to
    // be made in the example file too.
    EXPECT_EQ(config.defaultPermissionDocument, defaults.defaultPermissionDocument);
}

TEST(WorkerPoolTest, NoMoreRunAtOnceThanItsThreadsAndTheRestAreRefused) {
    // Two threads and four waiting places hold six jobs, so six of the twelve callers must be
    // refused.
    server::WorkerPool pool(2, 4);
    std::promise<void> release;
    // Shared because several jobs wait on it; the single set_value below lets all of them go
    // together.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> refused{0}, done{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 12; ++i) {
        // Run keeps its caller until the job is done, so each call needs a thread of its own. It
        // returns an empty result when the job was refused.
        callers.emplace_back([&] {
            auto result = pool.Run([&] {
                released.wait();
                return 7;
            });
            if (!result) ++refused;
            else if (*result == 7) ++done;
        });
    }
    // Two run and four wait while the jobs are held; the other six are turned away at once.
    for (int i = 0; i < 500 && refused < 6; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Polled for up to 500 times 10 ms, five seconds. This has to be settled before the release:
    // once jobs finish, places become free, and a caller arriving late would be accepted instead
    // of refused.
    EXPECT_EQ(refused, 6);
    release.set_value();
    for (auto& caller : callers) caller.join();
    // Counted after all callers are joined, so the two running and the four queued jobs have
    // delivered their 7.
    EXPECT_EQ(done, 6);
    EXPECT_EQ(refused, 6);
    // Exactly 2 shows both halves: the jobs did run side by side, and never more of them than
    // there are threads.
    EXPECT_EQ(pool.peakRunning(), 2u);
    // What a job throws comes out of Run.
    EXPECT_THROW(pool.Run([]() -> int { throw std::runtime_error("out of memory"); }), std::runtime_error);
}

TEST(ServerConfigTest, ThrottlingAnalyticsAndHashSettingsLandInTheirFields) {
    server::ServerConfig config;
    // The values differ between the fields, so a setting stored in the wrong place shows up in the
    // checks below.
    config.Apply(nlohmann::json::parse(R"({"hashThreads": 3, "hashQueue": 5,
        "rateLimits": {"failuresPerUsername": 4, "firstDelaySeconds": 2, "longestDelaySeconds": 60,
                       "attemptsPerAddress": 7, "windowSeconds": 30, "trustedProxies": ["10.0.0.1"], "maxTrackedKeys": 9},
        "analytics": {"eventsPerAddress": 11, "eventsPerPlayer": 12, "periodSeconds": 13, "maxBatchBytes": 14,
                      "retentionDays": 15, "maxStoredBytes": 16, "sweepSeconds": 17}})"));
    EXPECT_EQ(config.hashThreads, 3u);
    EXPECT_EQ(config.hashQueue, 5u);
    const auto& r = config.rateLimits;
    EXPECT_EQ(r.failuresPerUsername, 4);
    // The settings are given in seconds, and count() must give the same number back, so the field
    // has to hold seconds and not a finer unit.
    EXPECT_EQ(r.firstDelay.count(), 2);
    EXPECT_EQ(r.longestDelay.count(), 60);
    EXPECT_EQ(r.attemptsPerAddress, 7);
    EXPECT_EQ(r.window.count(), 30);
    EXPECT_EQ(r.trustedProxies, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(r.maxTrackedKeys, 9u);
    const auto& a = config.analytics;
    EXPECT_EQ(a.eventsPerAddress, 11);
    EXPECT_EQ(a.eventsPerPlayer, 12);
    EXPECT_EQ(a.period.count(), 13);
    EXPECT_EQ(a.maxBatchBytes, 14u);
    EXPECT_EQ(a.retentionDays, 15);
    EXPECT_EQ(a.maxStoredBytes, 16);
    EXPECT_EQ(a.sweepEvery.count(), 17);

    // Well-formed JSON with 64 arrays inside one another, so that the nesting depth is the reason
    // for refusing it and not a syntax error.
    const std::string deepDocument = R"({"permissionDocument": {"x": )" + std::string(64, '[') + std::string(64, ']') + "}}";
    // A negative count must not wrap round into a huge one.
    for (const std::string& bad : std::vector<std::string>{R"({"hashThreads": 0})", R"({"analytics": {"retentionDay": 1}})",
                            R"({"rateLimits": {"firstDelaySeconds": 10, "longestDelaySeconds": 5}})",
                            R"({"analytics": {"maxStoredBytes": -1}})", deepDocument, R"({"hashQueue": -1})",
                            R"({"hashQueue": 5000})", R"({"rateLimits": {"maxTrackedKeys": -1}})",
                            R"({"rateLimits": {"firstDelaySeconds": -1, "longestDelaySeconds": 5}})",
                            R"({"rateLimits": {"windowSeconds": 0}})", R"({"rateLimits": {"attemptsPerAddress": -1}})",
                            R"({"analytics": {"eventsPerPlayer": -5}})", R"({"analytics": {"maxBatchBytes": 0}})",
                            R"({"connections": {"maxConnections": -1}})", R"({"connections": {"maxHeaders": -100}})",
                            R"({"threads": -1})"}) {
        // The pair of delays shows why each value needs a check of its own: 10 and 5 are refused
        // for their order, but -1 and 5 are in order and must be refused for the sign.
        server::ServerConfig fresh;
        // The text is cut to 80 characters because the deeply nested document would otherwise fill
        // the failure message with brackets.
        EXPECT_THROW(fresh.Apply(nlohmann::json::parse(bad)), std::runtime_error) << bad.substr(0, 80);
    }
}
