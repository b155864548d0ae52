// The real tarnwick-server process is killed with SIGKILL in the middle of writes; after a
// restart on the same data folder, every write it had acknowledged is there.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/ServerProcess.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

namespace {

ServerProcess StartServer(const std::filesystem::path& dataFolder) {
    return ServerProcess(TARNWICK_SERVER_EXE,
                         {"--data", dataFolder.string(), "--hash-cost", "minimum", "--durability", "full"});
}

}  // namespace

TEST(DurabilityTest, AcknowledgedWritesSurviveSigkill) {
    TempFolder folder;
    std::string token;
    std::vector<int> acknowledgedSaves;          // cloud save keys the server confirmed
    std::atomic<size_t> saveCount{0};            // acknowledgedSaves.size(), readable while it grows
    std::atomic<int> bestAcknowledgedScore{-1};  // highest score the server confirmed
    {
        ServerProcess process = StartServer(folder.Path());
        RawApi setup(process.url());
        token = setup.SignUp("durable");

        std::atomic<bool> stop{false};
        std::thread scores([&] {
            RawApi raw(process.url());
            for (int score = 1; !stop && score < 100000; ++score) {
                auto answer = raw.Call("POST", "/v1/leaderboards/Tarnwick/scores", json{{"score", score}}.dump(), token);
                if (answer.status != 200) break;
                bestAcknowledgedScore = score;
            }
        });
        std::thread saves([&] {
            RawApi raw(process.url());
            for (int i = 0; !stop && i < 100000; ++i) {
                auto body = json{{"items", {{"k" + std::to_string(i % 50), i}, {"last", i}}}}.dump();
                if (raw.Call("PUT", "/v1/cloudsave/items", body, token).status != 200) break;
                acknowledgedSaves.push_back(i);
                saveCount = acknowledgedSaves.size();
            }
        });
        // Let the writers run, then pull the plug while they are still writing.
        for (int i = 0; i < 500 && (saveCount < 400 || bestAcknowledgedScore < 400); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        process.Kill();
        stop = true;
        scores.join();
        saves.join();
    }
    ASSERT_GT(acknowledgedSaves.size(), 20u);
    ASSERT_GT(bestAcknowledgedScore.load(), 20);

    ServerProcess restarted = StartServer(folder.Path());
    RawApi raw(restarted.url());
    auto entry = raw.Call("GET", "/v1/leaderboards/Tarnwick/scores/me", "", token);
    ASSERT_EQ(entry.status, 200) << entry.body;
    EXPECT_GE(entry.json["score"].get<int>(), bestAcknowledgedScore.load());

    json items = json::object();
    for (int first = 0; first < 50; first += 10) {  // a request names at most 20 keys
        std::string target = "/v1/cloudsave/items?keys=last";
        for (int k = first; k < first + 10; ++k) target += "&keys=k" + std::to_string(k);
        auto answer = raw.Call("GET", target, "", token);
        ASSERT_EQ(answer.status, 200) << answer.body;
        items.update(answer.json["items"]);
    }
    int lastAcknowledged = acknowledgedSaves.back();
    EXPECT_GE(items["last"]["value"].get<int>(), lastAcknowledged);
    EXPECT_GE(items["last"]["version"].get<int>(), lastAcknowledged + 1);
    for (int i : acknowledgedSaves) {
        const json& item = items["k" + std::to_string(i % 50)];
        ASSERT_TRUE(item.is_object()) << "lost the save of k" << i % 50;
        // The key holds this write or a later one of the same key.
        EXPECT_GE(item["value"].get<int>(), i) << "k" << i % 50;
    }
}
