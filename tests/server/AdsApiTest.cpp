// House ads and consent rules: what devices are served, and what the operators change.

#include <gtest/gtest.h>

#include "protocol/Routes.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;
namespace routes = protocol::routes;

namespace {

// Builds the smallest useful setup: one rewarded unit with a single creative, and consent required
// in FR. The reward of 7 and the price of 5000 are looked for again in the answers.
json OneUnitSetup(const std::string& unit, double fillRate) {
    // The JSON library turns a braced list of pairs that begin with a string into an object. The
    // extra braces around the unit and around the creative therefore matter: they make "units" and
    // "creatives" arrays with one object each.
    return json{{"units",
                 {{{"id", unit},
                   {"format", "rewarded"},
                   {"fillRate", fillRate},
                   {"creatives",
                    {{{"id", "only"}, {"title", "Hello"}, {"reward", {{"amount", 7}, {"type", "premium"}}},
                      {"paid", {{"valueMicros", 5000}, {"currency", "EUR"}}}}}}}}},
                {"consent", {{"requiredRegions", {"FR"}}}}};
}

}  // namespace

TEST(AdsApiTest, DevicesGetTheConfiguredCreativesInTurnAndNoFillWhereTheRateIsZero) {
    TestServer server;
    RawApi raw(server.url());
    // A set keeps each id once, so four requests answered by two creatives in turn leave two
    // entries. With a single creative repeated it would hold one.
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        auto answer = raw.Call("GET", routes::AdUnitCreative("tarnwick-interstitial"));
        ASSERT_EQ(answer.status, 200) << answer.body;
        ASSERT_TRUE(answer.json["filled"].get<bool>());
        const json& creative = answer.json["creative"];
        EXPECT_EQ(creative["format"], "interstitial");
        EXPECT_GE(creative["durationSeconds"].get<double>(), creative["minimumSeconds"].get<double>());
        seen.insert(creative["id"].get<std::string>());
    }
    EXPECT_EQ(seen.size(), 2u) << "both house interstitials take turns";

    // A test request is filled like a real one and keeps its reward, but its price is set to 0.
    auto test = raw.Call("GET", routes::AdPlacementCreative("tarnwick-house-network", "Rewarded_Android") + "?test=true");
    ASSERT_EQ(test.status, 200);
    EXPECT_TRUE(test.json["creative"]["test"].get<bool>());
    EXPECT_EQ(test.json["creative"]["paid"]["valueMicros"], 0) << "test ads earn nothing";
    EXPECT_EQ(test.json["creative"]["reward"]["amount"], 5);

    // A fill rate of 0 makes the outcome certain, so no chance is involved in the next request.
    ASSERT_EQ(raw.Call("PUT", routes::AdminAdUnitFill("tarnwick-rewarded"), R"({"fillRate":0})", k_AdminToken).status, 200);
    auto empty = raw.Call("GET", routes::AdUnitCreative("tarnwick-rewarded"));
    EXPECT_EQ(empty.status, 200);
    // No fill is a normal answer with status 200, not an error. Comparing the whole object also
    // proves that no creative is sent along.
    EXPECT_EQ(empty.json, json({{"filled", false}}));

    // An unfilled request still counts as a request: the rewarded unit has one request and no
    // fill, the interstitial four of each.
    auto counts = raw.Call("GET", routes::k_AdminAds, "", k_AdminToken).json["counts"];
    EXPECT_EQ(counts["unit/tarnwick-interstitial"], json({{"requests", 4}, {"fills", 4}}));
    EXPECT_EQ(counts["unit/tarnwick-rewarded"], json({{"requests", 1}, {"fills", 0}}));

    // An unknown name is a 404, unlike a known unit that has nothing to show.
    EXPECT_EQ(raw.Call("GET", routes::AdUnitCreative("nobody")).status, 404);
    EXPECT_EQ(raw.Call("GET", routes::AdPlacementCreative("tarnwick-house-network", "nobody")).status, 404);
    EXPECT_EQ(raw.Call("GET", routes::AdNetworkGame("nobody")).status, 404);
    EXPECT_EQ(raw.Call("GET", routes::AdNetworkGame("tarnwick-house-network")).status, 200);
}

TEST(AdsApiTest, ConsentIsRequiredInTheConfiguredRegionsOnly) {
    TestServer server;
    RawApi raw(server.url());
    struct Case {
        const char* region;
        bool required;
    };
    // "de" must count the same as "DE", so the case of the letters cannot switch the consent
    // question off. An empty region is answered with "not required" rather than refused.
    for (const Case& c : {Case{"DE", true}, Case{"de", true}, Case{"GB", true}, Case{"US", false}, Case{"", false}}) {
        auto answer = raw.Call("GET", std::string(routes::k_ConsentRegion) + "?region=" + c.region);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.json["consentRequired"].get<bool>(), c.required) << c.region;
    }
    // A region of 20 characters is an error, not just one more region without the rule.
    EXPECT_EQ(raw.Call("GET", std::string(routes::k_ConsentRegion) + "?region=" + std::string(20, 'X')).status, 400);
}

TEST(AdsApiTest, OperatorsReplaceTheSetupOnlyWithTheTokenAndOnlyWithAValidOne) {
    TestServer server;
    RawApi raw(server.url());
    const std::string setup = OneUnitSetup("bonus", 1.0).dump();
    // No token and a wrong token are refused alike, and reading the setup needs the token as much
    // as replacing it does.
    EXPECT_EQ(raw.Call("PUT", routes::k_AdminAds, setup).status, 401);
    EXPECT_EQ(raw.Call("PUT", routes::k_AdminAds, setup, "wrong-token").status, 401);
    EXPECT_EQ(raw.Call("GET", routes::k_AdminAds).status, 401);

    // In turn: an unknown format, a unit without creatives, a fill rate above 1, a background that
    // is a colour's name, a reward without a type, a minimum of 9 seconds in an ad lasting 3, an
    // unknown member, and an array instead of an object.
    const std::string broken[] = {
        R"({"units":[{"id":"x","format":"video","creatives":[{"id":"a","title":"t"}]}]})",
        R"({"units":[{"id":"x","format":"banner","creatives":[]}]})",
        R"({"units":[{"id":"x","format":"banner","fillRate":2,"creatives":[{"id":"a","title":"t"}]}]})",
        R"({"units":[{"id":"x","format":"banner","creatives":[{"id":"a","title":"t","background":"red"}]}]})",
        R"({"units":[{"id":"x","format":"banner","creatives":[{"id":"a","title":"t","reward":{"amount":1}}]}]})",
        R"({"units":[{"id":"x","format":"rewarded","creatives":[{"id":"a","title":"t","minimumSeconds":9,"durationSeconds":3}]}]})",
        R"({"unknown":1})",
        R"([1])",
    };
    for (const std::string& bad : broken) {
        auto answer = raw.Call("PUT", routes::k_AdminAds, bad, k_AdminToken);
        EXPECT_EQ(answer.status, 400) << bad;
        EXPECT_TRUE(answer.json.contains("message")) << bad;
    }
    EXPECT_EQ(raw.Call("GET", routes::AdUnitCreative("tarnwick-banner")).status, 200) << "the old setup still serves";

    // A valid setup replaces the old one as a whole and is not merged with it, which is why
    // "tarnwick-banner" is a 404 further down.
    ASSERT_EQ(raw.Call("PUT", routes::k_AdminAds, setup, k_AdminToken).status, 200);
    auto bonus = raw.Call("GET", routes::AdUnitCreative("bonus"));
    ASSERT_EQ(bonus.status, 200);
    EXPECT_EQ(bonus.json["creative"]["reward"], json({{"amount", 7}, {"type", "premium"}}));
    EXPECT_EQ(bonus.json["creative"]["paid"], json({{"valueMicros", 5000}, {"currency", "EUR"}}));
    EXPECT_EQ(raw.Call("GET", routes::AdUnitCreative("tarnwick-banner")).status, 404);
    EXPECT_TRUE(raw.Call("GET", std::string(routes::k_ConsentRegion) + "?region=FR").json["consentRequired"].get<bool>());

    EXPECT_EQ(raw.Call("PUT", routes::AdminAdUnitFill("bonus"), R"({"fillRate":1.5})", k_AdminToken).status, 400);
    EXPECT_EQ(raw.Call("PUT", routes::AdminAdUnitFill("nobody"), R"({"fillRate":0.5})", k_AdminToken).status, 404);
    // Neither refused change had an effect: the rate is still the 1.0 from the setup. Index 0 is
    // enough because the setup has one unit.
    EXPECT_EQ(raw.Call("GET", routes::k_AdminAds, "", k_AdminToken).json["units"][0]["fillRate"], 1.0);
}

TEST(AdsApiTest, ASetupFromTheConfigIsServedAndABrokenOneStopsTheStart) {
    // The function changes the config before the server starts, so this setup is in force from the
    // first request and takes the place of the built-in units.
    TestServer server([](server::ServerConfig& config) { config.ads = OneUnitSetup("from-config", 1.0); });
    RawApi raw(server.url());
    EXPECT_EQ(raw.Call("GET", routes::AdUnitCreative("from-config")).status, 200);
    EXPECT_EQ(raw.Call("GET", routes::AdUnitCreative("tarnwick-banner")).status, 404);

    server::ServerConfig config;
    EXPECT_THROW(config.Apply(json{{"ads", 1}, {"adz", 2}}), std::runtime_error) << "unknown settings are refused";
    // The unit has an id but no format and no creatives. The constructor itself must throw, so a
    // server with such a setup never gets to answer a request.
    EXPECT_THROW(TestServer([](server::ServerConfig& c) { c.ads = json{{"units", {{{"id", "x"}}}}}; }),
                 std::runtime_error);
}

// The counts are each server's own, so they reach the operators as Prometheus counters that
// a scraper adds up over the servers: requests and fills by unit, and by the second
// network's game and placement.
TEST(AdsApiTest, RequestsAndFillsAreCountersInTheMetrics) {
    TestServer server;
    RawApi raw(server.url());
    // With this unit never filled, requests and fills differ (2 and 0), so a mix-up of the two
    // counters would show.
    ASSERT_EQ(raw.Call("PUT", routes::AdminAdUnitFill("tarnwick-rewarded"), R"({"fillRate":0})", k_AdminToken).status, 200);
    for (int i = 0; i < 3; ++i) raw.Call("GET", routes::AdUnitCreative("tarnwick-interstitial"));
    for (int i = 0; i < 2; ++i) raw.Call("GET", routes::AdUnitCreative("tarnwick-rewarded"));
    raw.Call("GET", routes::AdPlacementCreative("tarnwick-house-network", "Rewarded_Android"));
    raw.Call("GET", routes::AdUnitCreative("nobody"));  // 404: nothing to count

    const std::string text = raw.Call("GET", "/metrics", "", k_AdminToken).body;
    // Units of the primary network have an empty game label, while the second network names its
    // game and uses the placement as the unit. A unit that was never filled still gets its fills
    // line, with the value 0.
    for (const char* line : {
             "# TYPE tarnwick_ad_requests_total counter\n",
             "# TYPE tarnwick_ad_fills_total counter\n",
             "tarnwick_ad_requests_total{network=\"primary\",game=\"\",unit=\"tarnwick-interstitial\"} 3\n",
             "tarnwick_ad_fills_total{network=\"primary\",game=\"\",unit=\"tarnwick-interstitial\"} 3\n",
             "tarnwick_ad_requests_total{network=\"primary\",game=\"\",unit=\"tarnwick-rewarded\"} 2\n",
             "tarnwick_ad_fills_total{network=\"primary\",game=\"\",unit=\"tarnwick-rewarded\"} 0\n",
             "tarnwick_ad_requests_total{network=\"second\",game=\"tarnwick-house-network\",unit=\"Rewarded_Android\"} 1\n",
             "tarnwick_ad_fills_total{network=\"second\",game=\"tarnwick-house-network\",unit=\"Rewarded_Android\"} 1\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // A name the setup doesn't know must not become a label, or any caller could add new series to
    // the metrics by asking for made-up units.
    EXPECT_EQ(text.find("unit=\"nobody\""), std::string::npos);
    // The operators' API still gives the same counts.
    auto counts = raw.Call("GET", routes::k_AdminAds, "", k_AdminToken).json["counts"];
    // The same counts under other keys: "game/", the game and the placement for the second
    // network, "unit/" and the unit for the first.
    EXPECT_EQ(counts["game/tarnwick-house-network/Rewarded_Android"], json({{"requests", 1}, {"fills", 1}}));
    EXPECT_EQ(counts["unit/tarnwick-rewarded"], json({{"requests", 2}, {"fills", 0}}));
}
