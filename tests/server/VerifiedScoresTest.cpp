// Scores the server has seen played: posts carry the log of their run, the game's verifier
// program replays it, and only a post its replay agrees with reaches a board that verifies.
// Against the real server with the real tarnwick-verify, and, for the burst, a stand-in
// verifier the test holds back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>


#include "protocol/Routes.h"
#include "server/verify/ProcessRunVerifier.h"
#include "server/verify/ScoreVerifier.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/RawApi.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestServer.h"

using namespace tarnwick_test;
using nlohmann::json;
using server::Verification;

namespace {

const std::string k_Held = "Held";      // only verified posts
const std::string k_Marked = "Marked";  // verified, and marked unverified posts

// Runs a program to its end, no shell; its exit code.
int RunProgram(std::vector<std::string> command) {
    std::vector<char*> argv;
    for (std::string& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A bot's run, recorded by the verifier program, with the score it made.
struct RecordedRun {
    std::string log;
    double score = 0;
};

const RecordedRun& BotRun() {
    static const RecordedRun run = [] {
        TempFolder folder;
        const std::string file = (folder.Path() / "run.log").string();
        RecordedRun recorded;
        if (RunProgram({TARNWICK_VERIFY_EXE, "--record", "7", "--frames", "1800", "-o", file}) != 0) return recorded;
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        recorded.log = bytes.str();
        // The score, as the verifier replays it.
        server::ProcessRunVerifier verifier({TARNWICK_VERIFY_EXE}, std::chrono::seconds(60));
        recorded.score = verifier.Verify(recorded.log).score;
        return recorded;
    }();
    return run;
}

void Boards(server::ServerConfig& config) {
    server::BoardConfig held{k_Held};
    held.verification = Verification::Hold;
    server::BoardConfig marked{k_Marked};
    marked.verification = Verification::Mark;
    marked.countWithoutLog = true;
    marked.countOtherVersion = true;
    config.boards = {held, marked, server::BoardConfig{"Tarnwick"}};
}

struct VerifiedScoresTest : ::testing::Test {
    std::unique_ptr<TestServer> server;
    std::unique_ptr<RawApi> api;

    void Start(const TestServer::Tweak& tweak = {}) {
        api.reset();
        server.reset();
        server = std::make_unique<TestServer>([&](server::ServerConfig& config) {
            Boards(config);
            config.verifier.command = {TARNWICK_VERIFY_EXE, "--max-seconds", "30"};
            config.verifier.timeout = std::chrono::seconds(60);
            config.verifier.workers = 2;
            if (tweak) tweak(config);
        });
        api = std::make_unique<RawApi>(server->url());
    }
    RawAnswer Post(const std::string& token, const std::string& board, double score,
                   const std::optional<std::string>& log) {
        json body{{"score", score}};
        if (log) body["runLog"] = server::ScoreVerifier::EncodeLog(*log);
        return api->Call("POST", protocol::routes::LeaderboardScores(board), body.dump(), token);
    }
    RawAnswer Own(const std::string& token, const std::string& board) {
        return api->Call("GET", protocol::routes::LeaderboardOwnScore(board), "", token);
    }
    void WaitForReplays() { ASSERT_TRUE(server->Get().scoreVerifier()->WaitIdle(std::chrono::seconds(120))); }
};

}  // namespace

TEST_F(VerifiedScoresTest, AnHonestRunIsVerifiedWhileDoctoredOnesNeverReachTheBoard) {
    const RecordedRun& run = BotRun();
    ASSERT_FALSE(run.log.empty()) << "tarnwick-verify did not record a run";
    ASSERT_GT(run.score, 0);
    Start();
    CapturedLog captured;
    std::string cut = run.log.substr(0, run.log.size() - 3);
    std::string otherVersion = run.log;
    otherVersion[10] = '9';  // "0.1.0" -> "0.1.9": magic, format and the text's length come first
    // A later game's log, of the format after this one's (the byte after the magic).
    std::string laterFormat = run.log;
    laterFormat[4] = static_cast<char>(run.log[4] + 1);
    const std::string unsupported = "unsupported log format " + std::to_string(laterFormat[4]);
    struct Case {
        const char* what;
        std::string username;
        std::string board;
        double score;
        std::string log;
        const char* verification;  // the entry's mark afterwards; nullptr: no entry
        const char* logged;        // what the refusal says
    };
    const std::vector<Case> cases{
        {"honest", "honest", k_Held, run.score, run.log, "verified", nullptr},
        {"score edited", "cheater", k_Held, run.score + 1000, run.log, nullptr, "the replay made score"},
        {"log cut short", "cutter", k_Held, run.score, cut, nullptr, "run log was refused"},
        {"not a log", "noise", k_Held, 5000, "\x01\x02garbage", nullptr, "not a run log"},
        {"another version, held", "oldheld", k_Held, run.score, otherVersion, nullptr, "game version 0.1.9"},
        {"another version, marked", "oldmark", k_Marked, run.score, otherVersion, "unverified", nullptr},
        {"honest, marked", "honmark", k_Marked, run.score, run.log, "verified", nullptr},
        {"a later format, held", "newheld", k_Held, run.score, laterFormat, nullptr, unsupported.c_str()},
        {"a later format, marked", "newmark", k_Marked, run.score, laterFormat, "unverified", nullptr},
    };
    std::vector<std::string> tokens;
    for (const Case& c : cases) {
        tokens.push_back(api->SignUp(c.username));
        auto posted = Post(tokens.back(), c.board, c.score, c.log);
        EXPECT_EQ(posted.status, 202) << c.what << ": " << posted.body;
        EXPECT_EQ(posted.json.value("verification", ""), "pending") << c.what;
        // Equal scores rank by their post's millisecond, and two posts in one millisecond by
        // player id: each case posts a millisecond after the one before, so the earlier is earlier.
        server->Advance(std::chrono::milliseconds(1));
    }
    WaitForReplays();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        auto own = Own(tokens[i], c.board);
        if (!c.verification) {
            EXPECT_EQ(own.status, 404) << "a refused post reached the board: " << own.body;
            EXPECT_TRUE(captured.Contains(engine::LogLevel::Warning, c.logged));
            continue;
        }
        ASSERT_EQ(own.status, 200) << own.body;
        EXPECT_EQ(own.json["verification"], c.verification);
        EXPECT_EQ(own.json["score"], c.score);
    }
    // The refusal names the player and both scores.
    auto cheater = api->Call("GET", protocol::routes::k_Account, "", tokens[1]);
    EXPECT_TRUE(captured.Contains(engine::LogLevel::Warning, "player " + cheater.json.value("playerId", "?")));
    // Pages show the marks too.
    auto page = api->Call("GET", protocol::routes::LeaderboardTierScores(k_Marked, "normal"), "", tokens[0]);
    // Equal scores, in the order of their posts.
    ASSERT_EQ(page.json["results"].size(), 3u);
    EXPECT_EQ(page.json["results"][0]["verification"], "unverified") << page.body;
    EXPECT_EQ(page.json["results"][1]["verification"], "verified") << page.body;
    EXPECT_EQ(page.json["results"][2]["verification"], "unverified") << page.body;
}

// A log the verifier cannot read is a later game's, whether the verifier says so as this one
// does or refuses it as older ones did; other refusals stay refusals.
TEST(VerifierAnswers, ALogOfAFormatTheVerifierDoesNotReadIsToldApartFromABrokenOne) {
    using Kind = server::VerifierAnswer::Kind;
    struct Case {
        const char* what;
        const char* output;
        int exitCode;
        Kind kind;
        int format;
        const char* detail;
    };
    const std::vector<Case> cases{
        {"this verifier", R"({"status":"unsupported_format","format":3,"error":"unsupported log format 3"})", 4,
         Kind::UnsupportedFormat, 3, "unsupported log format 3"},
        {"an older one", R"({"status":"refused","error":"the run log has format 2; this game reads 1"})", 2,
         Kind::UnsupportedFormat, 2, "unsupported log format 2"},
        {"a broken log", R"j({"status":"refused","error":"the log ends inside its seed (at byte 12)"})j", 2, Kind::Refused,
         0, "the log ends inside its seed (at byte 12)"},
        {"no log at all", R"({"status":"refused","error":"this is not a run log"})", 2, Kind::Refused, 0,
         "this is not a run log"},
        {"a format without its number", R"({"status":"unsupported_format"})", 4, Kind::Failed, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const server::VerifierAnswer answer = server::ProcessRunVerifier::ReadAnswer(c.output, c.exitCode);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.logFormat, c.format);
        if (c.detail) {
            EXPECT_EQ(answer.detail, c.detail);
        }
    }
}

TEST_F(VerifiedScoresTest, PostsWithoutALogAndHostileLogsAreAnsweredAtOnce) {
    Start([](server::ServerConfig& config) { config.verifier.maxLogBytes = 1024; });
    const std::string token = api->SignUp("oldclient");
    // An old client: the marked board counts it, unverified; the held one does not take it.
    auto marked = Post(token, k_Marked, 300, std::nullopt);
    ASSERT_EQ(marked.status, 200) << marked.body;
    EXPECT_EQ(marked.json["verification"], "unverified");
    struct Case {
        const char* what;
        json body;
        int status;
        const char* code;
    };
    const std::vector<Case> cases{
        {"no log", {{"score", 300}}, 422, "run_log_required"},
        {"not base64", {{"score", 300}, {"runLog", "%%%%"}}, 400, "invalid_run_log"},
        {"not text", {{"score", 300}, {"runLog", {1, 2}}}, 400, "invalid_run_log"},
        {"huge", {{"score", 300}, {"runLog", server::ScoreVerifier::EncodeLog(std::string(4096, 'x'))}}, 413, "run_log_too_large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = api->Call("POST", protocol::routes::LeaderboardScores(k_Held), c.body.dump(), token);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(answer.json.value("code", ""), c.code);
    }
    // The zero entries the game makes for a player new to a board need no run.
    auto zero = Post(token, k_Held, 0, std::nullopt);
    EXPECT_EQ(zero.status, 200) << zero.body;
    // A board that verifies nothing takes the post as before, log or not.
    auto plain = Post(token, "Tarnwick", 77, std::string("anything"));
    ASSERT_EQ(plain.status, 200) << plain.body;
    EXPECT_FALSE(plain.json.contains("verification"));
}

TEST_F(VerifiedScoresTest, AReplayTooSlowIsRefusedAndABrokenVerifierKeepsThePostForTheNextStart) {
    const RecordedRun& run = BotRun();
    ASSERT_FALSE(run.log.empty());
    TempFolder data;
    auto at = [&](std::vector<std::string> command, std::chrono::milliseconds timeout) {
        return [&data, command, timeout](server::ServerConfig& config) {
            config.dataFolder = data.Path();
            config.verifier.command = command;
            config.verifier.timeout = timeout;
        };
    };
    // A verifier that never answers is killed at its time and the post refused.
    {
        CapturedLog captured;
        Start(at({"/bin/sleep", "30"}, std::chrono::milliseconds(300)));
        const std::string token = api->SignUp("patient");
        EXPECT_EQ(Post(token, k_Held, run.score, run.log).status, 202);
        WaitForReplays();
        EXPECT_EQ(Own(token, k_Held).status, 404);
        EXPECT_TRUE(captured.Contains(engine::LogLevel::Warning, "ran past 300 ms"));
    }
    // One that cannot start leaves the post waiting; the next start with a working one
    // verifies it.
    std::string token;
    {
        CapturedLog captured;
        Start(at({"/nonexistent/tarnwick-verify"}, std::chrono::seconds(5)));
        token = api->SignUp("waiting");
        EXPECT_EQ(Post(token, k_Held, run.score, run.log).status, 202);
        WaitForReplays();
        EXPECT_EQ(server->Get().scoreVerifier()->counts().failed, 1);
        EXPECT_EQ(Own(token, k_Held).status, 404);
    }
    Start(at({TARNWICK_VERIFY_EXE}, std::chrono::seconds(60)));
    WaitForReplays();
    auto own = Own(token, k_Held);
    ASSERT_EQ(own.status, 200) << own.body;
    EXPECT_EQ(own.json["verification"], "verified");
}

namespace {

// Answers every log as an honest run of its own length in points, once the test lets it,
// and counts how many replays ran at once.
class HeldBackVerifier : public server::IRunVerifier {
public:
    server::VerifierAnswer Verify(std::string_view log) override {
        const int now = ++m_Running;
        int peak = m_Peak.load();
        while (now > peak && !m_Peak.compare_exchange_weak(peak, now)) {
        }
        {
            std::unique_lock lock(m_Mutex);
            m_Open.wait(lock, [this] { return m_Released; });
        }
        --m_Running;
        ++m_Done;
        server::VerifierAnswer answer;
        answer.kind = server::VerifierAnswer::Kind::Replayed;
        answer.score = static_cast<double>(log.size());
        answer.agrees = true;
        return answer;
    }
    void Release() {
        std::lock_guard lock(m_Mutex);
        m_Released = true;
        m_Open.notify_all();
    }
    int peak() const { return m_Peak; }
    int done() const { return m_Done; }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Open;
    bool m_Released = false;
    std::atomic<int> m_Running{0};
    std::atomic<int> m_Peak{0};
    std::atomic<int> m_Done{0};
};

}  // namespace

TEST_F(VerifiedScoresTest, ABurstOfPostsIsAnsweredAtOnceAndVerifiedByThePool) {
    auto verifier = std::make_shared<HeldBackVerifier>();
    Start([&](server::ServerConfig& config) {
        config.verifier.command.clear();
        config.verifier.replacement = verifier;
        config.verifier.workers = 4;
    });
    constexpr int k_Players = 10;
    constexpr int k_PostsEach = 100;
    std::vector<std::string> tokens;
    for (int i = 0; i < k_Players; ++i) tokens.push_back(api->SignUp("burst" + std::to_string(i)));
    // Every post is answered while not one replay has finished: none waits for its replay.
    std::vector<std::future<int>> clients;
    for (int i = 0; i < k_Players; ++i) {
        clients.push_back(std::async(std::launch::async, [&, i] {
            RawApi own(server->url());
            int accepted = 0;
            for (int post = 1; post <= k_PostsEach; ++post) {
                // The log's length is the score the stand-in replays.
                const std::string log(static_cast<size_t>(i * k_PostsEach + post), 'r');
                json body{{"score", static_cast<double>(log.size())}, {"runLog", server::ScoreVerifier::EncodeLog(log)}};
                if (own.Call("POST", protocol::routes::LeaderboardScores(k_Held), body.dump(), tokens[i]).status == 202)
                    ++accepted;
            }
            return accepted;
        }));
    }
    int accepted = 0;
    for (auto& client : clients) accepted += client.get();
    EXPECT_EQ(accepted, k_Players * k_PostsEach);
    EXPECT_EQ(verifier->done(), 0);
    verifier->Release();
    WaitForReplays();
    EXPECT_EQ(verifier->done(), k_Players * k_PostsEach);
    EXPECT_EQ(verifier->peak(), 4) << "the pool did not replay side by side";
    EXPECT_EQ(server->Get().scoreVerifier()->counts().verified, k_Players * k_PostsEach);
    for (int i = 0; i < k_Players; ++i) {
        auto own = Own(tokens[i], k_Held);
        ASSERT_EQ(own.status, 200);
        EXPECT_EQ(own.json["score"], (i + 1) * k_PostsEach) << "the best verified post is the entry";
    }
}
