// The real tarnwick-server process is killed with SIGKILL in the middle of writes; after a
// restart on the same data folder, every write it had acknowledged is there.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;

namespace {

// A tarnwick-server child process; its first line of output names its address.
class ServerProcess {
public:
    explicit ServerProcess(const std::filesystem::path& dataFolder) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        m_Pid = fork();
        if (m_Pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(TARNWICK_SERVER_EXE, TARNWICK_SERVER_EXE, "--port", "0", "--data", dataFolder.c_str(), "--hash-cost",
                  "minimum", "--durability", "full", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* stream = fdopen(out[0], "r");
        char line[256] = {};
        if (!fgets(line, sizeof line, stream)) throw std::runtime_error("the server printed nothing");
        fclose(stream);
        std::string text = line;
        size_t at = text.find("http://");
        if (at == std::string::npos) throw std::runtime_error("unexpected first line: " + text);
        m_Url = text.substr(at, text.find_first_of(" \r\n", at) - at);
    }
    ~ServerProcess() { Kill(); }

    void Kill() {
        if (m_Pid <= 0) return;
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
    }
    const std::string& url() const { return m_Url; }

private:
    pid_t m_Pid = -1;
    std::string m_Url;
};

}  // namespace

TEST(DurabilityTest, AcknowledgedWritesSurviveSigkill) {
    TempFolder folder;
    std::string token;
    std::vector<int> acknowledgedSaves;          // cloud save keys the server confirmed
    std::atomic<size_t> saveCount{0};            // acknowledgedSaves.size(), readable while it grows
    std::atomic<int> bestAcknowledgedScore{-1};  // highest score the server confirmed
    {
        ServerProcess process(folder.Path());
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

    ServerProcess restarted(folder.Path());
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
