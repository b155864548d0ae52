// The cloud save client against a real server: save a map, load a set of keys, versions,
// values kept as sent, limits, and one player never seeing another's items.

#include <gtest/gtest.h>

#include "tests/support/TestDevice.h"

using namespace tarnwick_test;
using nlohmann::json;

class CloudSaveServiceTest : public ::testing::Test {
protected:
    // GoogleTest calls SetUp once the members exist, so the server is already running when the
    // player signs up. Every test in this fixture therefore begins with a live session, which
    // saving and loading need.
    void SetUp() override { device.SignUp("saver"); }

    TestServer server;
    TestDevice device{server.url()};
};

TEST_F(CloudSaveServiceTest, SavedKeysLoadBackAndMissingKeysAreAbsent) {
    // Keys that were never saved are simply left out of the result and do not raise an error.
    EXPECT_TRUE(Await(device.cloud.LoadAsync({"saveData", "Missions"})).empty());

    // The profile is a string that happens to contain JSON. It is sent as a JSON string value and
    // not as an object, so its key order and spacing are not touched.
    std::string profile = R"({"mScore":120,"coins":25000,"characters":["Quillan"],"email":null})";
    auto versions = Await(device.cloud.SaveAsync({{"saveData", profile}, {"Missions", "[]"}}));
    // Versions are counted per key, and the first save of a key gives 1.
    EXPECT_EQ(versions, (std::map<std::string, std::int64_t>{{"Missions", 1}, {"saveData", 1}}));

    auto loaded = Await(device.cloud.LoadAsync({"saveData", "nothing.here"}));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.at("saveData").ValueAsString(), profile);  // text comes back byte for byte
    EXPECT_EQ(loaded.at("saveData").version, 1);
    EXPECT_FALSE(loaded.at("saveData").modified.empty());
}

TEST_F(CloudSaveServiceTest, EachSaveOfAKeyRaisesItsVersionAndTheLastWriteWins) {
    // Awaiting each save before the next fixes their order, so v1, v2 and v3 become versions 1, 2
    // and 3.
    for (int i = 1; i <= 3; ++i) Await(device.cloud.SaveAsync({{"saveData", "v" + std::to_string(i)}}));
    auto loaded = Await(device.cloud.LoadAsync({"saveData"}));
    EXPECT_EQ(loaded.at("saveData").version, 3);
    EXPECT_EQ(loaded.at("saveData").ValueAsString(), "v3");
}

TEST_F(CloudSaveServiceTest, JsonValuesAreKeptAsSent) {
    json value = json::parse(R"({"zeta":1,"alpha":[true,null,2.5],"mid":{"b":"x","a":"y"}})");
    Await(device.cloud.SaveAsync({{"structured", value}}));
    auto item = Await(device.cloud.LoadAsync({"structured"})).at("structured");
    // json objects compare by content, so the order in which the keys were written does not matter
    // here.
    EXPECT_EQ(item.value, value);
    // For a value that is not a string, ValueAsString gives its JSON text. A string value comes
    // back as plain text without quotes, as the profile test shows.
    EXPECT_EQ(item.ValueAsString(), value.dump());
}

TEST_F(CloudSaveServiceTest, ItemsBelongToTheirPlayer) {
    Await(device.cloud.SaveAsync({{"saveData", "mine"}}));
    TestDevice other(server.url());
    other.SignUp("other.saver");
    EXPECT_TRUE(Await(other.cloud.LoadAsync({"saveData"})).empty());
    // The other player writes the same key, and the first player's value has to survive it.
    Await(other.cloud.SaveAsync({{"saveData", "theirs"}}));
    EXPECT_EQ(Await(device.cloud.LoadAsync({"saveData"})).at("saveData").ValueAsString(), "mine");
}

TEST_F(CloudSaveServiceTest, LimitsGiveClearCloudSaveErrorsAndStoreNothing) {
    // This save gives saveData version 1, the state that the refused saves below must leave alone.
    Await(device.cloud.SaveAsync({{"saveData", "before"}}));
    struct Case {
        std::map<std::string, json> data;
        int code;
        std::string messagePart;
    };
    std::map<std::string, json> tooMany;
    // The keys k0 to k20 make 21, one more than a single save may hold.
    for (int i = 0; i < 21; ++i) tooMany["k" + std::to_string(i)] = i;
    // The first three rows pair a valid change to saveData with one bad item, so a save that
    // stored the good half would be noticed. The bad items are a key of 65 characters, a key with
    // a space and an exclamation mark, and a value of 300 * 1024 = 307200 characters.
    const Case cases[] = {
        {{{"saveData", "after"}, {std::string(65, 'k'), 1}}, 400, "Keys have 1 to 64"},
        {{{"saveData", "after"}, {"bad key!", 1}}, 400, "Keys have 1 to 64"},
        {{{"saveData", "after"}, {"big", std::string(300 * 1024, 'x')}}, 413, "larger than"},
        {tooMany, 400, "At most 20 keys"},
    };
    for (const auto& c : cases) {
        Failure failure = FailureOf(device.cloud.SaveAsync(c.data));
        EXPECT_EQ(failure.kind, "cloudsave");
        EXPECT_EQ(failure.code, c.code);
        EXPECT_NE(failure.message.find(c.messagePart), std::string::npos) << failure.message;
    }
    auto loaded = Await(device.cloud.LoadAsync({"saveData", "big"}));
    // Finding one entry means that the oversized item was not stored under big either.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.at("saveData").ValueAsString(), "before");
    // A version still at 1 shows that no refused save wrote the key, not even with the same text.
    EXPECT_EQ(loaded.at("saveData").version, 1);
}

TEST_F(CloudSaveServiceTest, WithoutASessionCallsFailAsAuthenticationErrors) {
    Await(device.auth.SignOutAsync());
    // The missing session decides the kind of the error, so it is authentication and not
    // cloudsave, although the cloud client reports it.
    EXPECT_EQ(FailureOf(device.cloud.SaveAsync({{"saveData", "x"}})).kind, "authentication");
    EXPECT_EQ(FailureOf(device.cloud.LoadAsync({"saveData"})).kind, "authentication");
}

TEST(CloudSaveLimitTest, APlayerCanKeepOnlySoManyItems) {
    // The test builds its own server because the limit has to be set in the configuration before
    // the server starts, which the fixture's plain server does not allow for.
    TestServer server([](server::ServerConfig& config) { config.limits.maxItemsPerPlayer = 3; });
    TestDevice device(server.url());
    device.SignUp("hoarder");
    Await(device.cloud.SaveAsync({{"a", 1}, {"b", 2}}));
    // Two items are stored and two new ones would make 4, over the limit of 3. One of them would
    // still fit, but the save is refused as a whole.
    Failure failure = FailureOf(device.cloud.SaveAsync({{"c", 3}, {"d", 4}}));
    EXPECT_EQ(failure.kind, "cloudsave");
    EXPECT_EQ(failure.code, 422);
    EXPECT_TRUE(Await(device.cloud.LoadAsync({"c", "d"})).empty());  // all or nothing
    // Here a is overwritten and c is new, which makes exactly 3 items. The limit counts stored
    // keys, not writes.
    Await(device.cloud.SaveAsync({{"a", 10}, {"c", 3}}));             // overwriting is fine
}
