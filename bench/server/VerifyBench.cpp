// tarnwick-verify-bench: the server's own verification of scores, end to end. A burst of
// logged score posts goes to a real server (in this process, SQLite, on loopback) whose board
// takes only verified scores, with the real tarnwick-verify behind its verifier pool; for each
// pool size it prints how long the posts took to be answered (they must not wait for the
// replays) and how long until every post was replayed and on the board.
//
//   tarnwick-verify-bench [--posts 1000] [--workers 1,2,4,8] [--run-seconds 30] [--runs 8]
//                         [--clients 16]
//
// The runs are the autoplay bot's, recorded once by tarnwick-verify --record with seeds 1..runs
// and posted in turn by as many players as there are clients. Every loop is bounded by count
// and by time, and only loopback addresses are used.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include "engine/log/Log.h"
#include "server/Server.h"
#include "server/verify/ProcessRunVerifier.h"
#include "server/verify/ScoreVerifier.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr const char* k_Board = "Tarnwick";

std::filesystem::path MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-verify-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
    return values[index];
}

// Runs the verifier program to its end, no shell, its stdout into `output`; true when it exits 0.
bool RunVerifier(std::vector<std::string> arguments, const std::filesystem::path& output) {
    arguments.insert(arguments.begin(), TARNWICK_VERIFY_EXE);
    std::vector<char*> argv;
    for (std::string& part : arguments) argv.push_back(part.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A recorded run: its log as a post carries it and the score its replay makes.
struct Run {
    std::string logText;
    double score = 0;
    size_t bytes = 0;
    double seconds = 0;  // of game time: the bot's run may end before the length asked for
};

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<Run> RecordRuns(const std::filesystem::path& folder, unsigned runs, unsigned frames) {
    std::vector<Run> recorded;
    server::ProcessRunVerifier verifier({TARNWICK_VERIFY_EXE}, std::chrono::seconds(60));
    for (unsigned seed = 1; seed <= runs; ++seed) {
        const std::filesystem::path file = folder / ("run" + std::to_string(seed) + ".log");
        const std::filesystem::path said = folder / "record.json";
        if (!RunVerifier({"--record", std::to_string(seed), "--frames", std::to_string(frames), "-o", file.string()},
                         said))
            throw std::runtime_error("tarnwick-verify could not record a run");
        const json facts = json::parse(ReadFile(said), nullptr, false);
        const std::string bytes = ReadFile(file);
        const server::VerifierAnswer answer = verifier.Verify(bytes);
        if (answer.kind != server::VerifierAnswer::Kind::Replayed || !answer.agrees)
            throw std::runtime_error("a recorded run does not replay: " + answer.detail);
        const double seconds = facts.is_object() ? facts.value("frames", 0.0) / 60.0 : 0.0;
        recorded.push_back({server::ScoreVerifier::EncodeLog(bytes), answer.score, bytes.size(), seconds});
    }
    return recorded;
}

struct Burst {
    std::vector<double> answerMs;  // each post's
    double answeredSeconds = 0;    // from the first post sent to the last answered
    double verifiedSeconds = 0;    // from the first post sent to the last on the board
    size_t refused = 0;            // posts not answered 202
    server::ScoreVerifier::Counts counts;
};

Burst PostBurst(const std::vector<Run>& runs, unsigned workers, size_t posts, size_t clients) {
    const std::filesystem::path folder = MakeTempFolder();
    server::ServerConfig config;
    config.port = 0;
    config.dataFolder = folder;
    config.hashCost = server::PasswordHasher::Cost::Minimum;  // sign-ups are set-up, not measured
    config.threads = static_cast<unsigned>(clients + 4);
    config.rateLimits.attemptsPerAddress = 0;  // every bench account signs up from one address
    server::BoardConfig held{k_Board};
    held.verification = server::Verification::Hold;
    config.boards = {held};
    config.verifier.command = {TARNWICK_VERIFY_EXE};
    config.verifier.workers = workers;
    config.verifier.timeout = std::chrono::seconds(60);
    server::Server local(config);
    local.Start();

    std::vector<std::string> tokens(clients);
    for (size_t c = 0; c < clients; ++c) {
        httplib::Client http(local.url());
        const std::string credentials = json{{"username", "verify" + std::to_string(c)}, {"password", "Bench.Pass1"}}.dump();
        auto answer = http.Post("/v1/accounts/sign-up", credentials, "application/json");
        if (!answer || answer->status != 201) throw std::runtime_error("sign-up failed during set-up");
        tokens[c] = json::parse(answer->body)["sessionToken"];
    }
    std::vector<std::string> bodies;
    for (const Run& run : runs) bodies.push_back(json{{"score", run.score}, {"runLog", run.logText}}.dump());

    Burst burst;
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<size_t> next{0};
    std::atomic<size_t> refused{0};
    const auto started = Clock::now();
    std::vector<std::thread> threads;
    for (size_t c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client http(local.url());
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            http.set_read_timeout(std::chrono::seconds(30));
            const httplib::Headers auth{{"Authorization", "Bearer " + tokens[c]}};
            for (size_t i; (i = next++) < posts;) {
                const auto begin = Clock::now();
                auto answer = http.Post(std::string("/v1/leaderboards/") + k_Board + "/scores", auth,
                                        bodies[i % bodies.size()], "application/json");
                latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                if (!answer || answer->status != 202) ++refused;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    burst.answeredSeconds = Seconds(Clock::now() - started);
    // A replay past the verifier's timeout is refused, so this ends; the bound is for a verifier
    // that cannot start (those posts wait, and are counted as failed).
    const bool idle = local.scoreVerifier()->WaitIdle(std::chrono::minutes(10));
    burst.verifiedSeconds = Seconds(Clock::now() - started);
    if (!idle) std::fprintf(stderr, "the verifier pool was still busy after ten minutes\n");
    burst.counts = local.scoreVerifier()->counts();
    burst.refused = refused;
    for (auto& client : latencies) burst.answerMs.insert(burst.answerMs.end(), client.begin(), client.end());
    local.Stop();
    std::filesystem::remove_all(folder);
    return burst;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"End-to-end benchmark of the server's score verification with tarnwick-verify"};
    size_t posts = 1000, clients = 16;
    unsigned runSeconds = 30, runs = 8;
    std::vector<unsigned> workerCounts{1, 2, 4, 8};
    app.add_option("--posts", posts, "logged score posts in the burst")->check(CLI::Range(1, 100000));
    app.add_option("--workers", workerCounts, "the verifier pool sizes to measure")
        ->delimiter(',')
        ->check(CLI::Range(1, 64));
    app.add_option("--run-seconds", runSeconds, "the length of each recorded run (at most; a run may end sooner)")
        ->check(CLI::Range(1, 600));
    app.add_option("--runs", runs, "distinct runs recorded, posted in turn")->check(CLI::Range(1, 100));
    app.add_option("--clients", clients, "concurrent clients posting, one player each")->check(CLI::Range(1, 256));
    CLI11_PARSE(app, argc, argv);
    engine::Log::SetConsoleMinimumLevel(engine::LogLevel::Error);
    if (sodium_init() < 0) {
        std::cerr << "libsodium did not start\n";
        return 1;
    }

    const std::filesystem::path folder = MakeTempFolder();
    std::vector<Run> recorded;
    try {
        recorded = RecordRuns(folder, runs, runSeconds * 60);
    } catch (const std::exception& error) {
        std::cerr << "tarnwick-verify-bench: " << error.what() << "\n";
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    size_t bytes = 0;
    double played = 0;
    for (const Run& run : recorded) {
        bytes += run.bytes;
        played += run.seconds;
    }
    std::printf("tarnwick-verify-bench: %zu logged posts by %zu clients, %u runs of %.1f s on average (up to %u s; "
                "logs of %zu bytes), %u cores\n",
                posts, clients, runs, played / recorded.size(), runSeconds, bytes / recorded.size(),
                std::thread::hardware_concurrency());
    std::printf("%-8s %12s %12s %12s %14s %14s %12s\n", "workers", "answer p50", "answer p99", "answer max",
                "all answered", "all verified", "replays/s");
    int status = 0;
    for (unsigned workers : workerCounts) {
        Burst burst = PostBurst(recorded, workers, posts, clients);
        std::printf("%-8u %9.2f ms %9.2f ms %9.2f ms %12.3f s %12.3f s %12.1f\n", workers,
                    Percentile(burst.answerMs, 0.50), Percentile(burst.answerMs, 0.99),
                    *std::max_element(burst.answerMs.begin(), burst.answerMs.end()), burst.answeredSeconds,
                    burst.verifiedSeconds, static_cast<double>(burst.counts.verified) / burst.verifiedSeconds);
        if (burst.refused > 0 || burst.counts.verified != static_cast<std::int64_t>(posts)) {
            std::fprintf(stderr, "  %zu posts not taken, %lld verified, %lld rejected, %lld failed\n", burst.refused,
                         static_cast<long long>(burst.counts.verified), static_cast<long long>(burst.counts.rejected),
                         static_cast<long long>(burst.counts.failed));
            status = 1;
        }
    }
    return status;
}
