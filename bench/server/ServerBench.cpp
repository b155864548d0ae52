// tarnwick-server-bench: drives a server over loopback with concurrent clients and prints
// requests per second and p50/p99 latency for a score post, a top-100 page read and a
// cloud save write; then times the embedded server's start.
//
//   tarnwick-server-bench [--clients 16] [--seconds 3] [--players 2000] [--durability full]
//   tarnwick-server-bench --url http://127.0.0.1:8080   (a server that is running already;
//                                                      it must accept sign-ups)
// Every loop is bounded by time and by count, and only loopback addresses are used.

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "server/EmbeddedServer.h"
#include "server/Server.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr size_t k_MaxRequestsPerScenario = 500000;

std::filesystem::path MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

bool IsLoopback(const std::string& url) {
    return url.rfind("http://127.", 0) == 0 || url.rfind("http://localhost", 0) == 0 || url.rfind("http://[::1]", 0) == 0;
}

struct Result {
    size_t requests = 0;
    size_t failures = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;
};

double Percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
    return values[index];
}

// One request of a scenario, sent by client `client` with its own connection.
using Request = std::function<bool(httplib::Client&, size_t client, size_t sequence)>;

Result Drive(const std::string& url, size_t clients, std::chrono::seconds duration, const Request& request) {
    std::atomic<size_t> sent{0};
    std::vector<std::vector<double>> latencies(clients);
    std::vector<size_t> failures(clients, 0);
    auto deadline = Clock::now() + duration;
    auto started = Clock::now();
    std::vector<std::thread> threads;
    for (size_t c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client http(url);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            http.set_read_timeout(std::chrono::seconds(10));
            latencies[c].reserve(100000);
            for (size_t sequence = 0; Clock::now() < deadline && sent++ < k_MaxRequestsPerScenario; ++sequence) {
                auto begin = Clock::now();
                bool ok = request(http, c, sequence);
                latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                if (!ok) ++failures[c];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    Result result;
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    for (size_t c = 0; c < clients; ++c) {
        result.requests += latencies[c].size();
        result.failures += failures[c];
        result.latenciesMs.insert(result.latenciesMs.end(), latencies[c].begin(), latencies[c].end());
    }
    return result;
}

// True for the expected status; the first few failures are told on stderr, to say why.
bool Succeeded(const httplib::Result& answer, int status) {
    if (answer && answer->status == status) return true;
    static std::atomic<int> told{0};
    if (told++ < 5)
        std::fprintf(stderr, "failed request: %s\n",
                     answer ? (std::to_string(answer->status) + " " + answer->body.substr(0, 200)).c_str()
                            : ("no answer: " + httplib::to_string(answer.error())).c_str());
    return false;
}

void Print(const char* name, Result result) {
    double p50 = Percentile(result.latenciesMs, 0.50);
    double p99 = Percentile(result.latenciesMs, 0.99);
    std::printf("%-28s %9.0f req/s   p50 %7.3f ms   p99 %7.3f ms   (%zu requests, %zu failed)\n", name,
                static_cast<double>(result.requests) / result.seconds, p50, p99, result.requests, result.failures);
}

std::string ProfileText() {
    // About the size of a real profile document.
    json profile{{"mScore", 48211}, {"wScore", 9120}, {"dScore", 3301}, {"coins", 25120}, {"premium", 14},
                 {"characters", {"Quillan", "Rook", "Mara"}}, {"themes", {"Day", "NightTime"}},
                 {"usedTheme", 0}, {"usedCharacter", 1}, {"consumables", {{"COIN_MAG", 2}, {"EXTRALIFE", 1}}},
                 {"highscores", json::array()}, {"previousName", "SwiftHeron#4821"}, {"email", "runner@example.com"},
                 {"instagram", "runner_gram"}, {"licenceAccepted", true}, {"tutorialDone", true}, {"ftueLevel", 1},
                 {"rank", 12}, {"masterVolume", -3.4028235e38}, {"musicVolume", 0.0}, {"masterSFXVolume", 0.0}};
    for (int i = 0; i < 10; ++i) profile["highscores"].push_back({{"name", "SwiftHeron#4821"}, {"score", 48211 - i * 997}});
    return profile.dump();
}

void TimeEmbeddedStart() {
    std::vector<double> firstStarts, restarts;
    for (int i = 0; i < 10; ++i) {
        auto folder = MakeTempFolder();
        for (int round = 0; round < 2; ++round) {
            auto begin = Clock::now();
            auto embedded = server::EmbeddedServer::Start(folder);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            (round == 0 ? firstStarts : restarts).push_back(ms);
            embedded->Stop();
        }
        std::filesystem::remove_all(folder);
    }
    std::sort(firstStarts.begin(), firstStarts.end());
    std::sort(restarts.begin(), restarts.end());
    std::printf("embedded start, new database  median %6.1f ms   max %6.1f ms   (10 starts)\n", firstStarts[5],
                firstStarts.back());
    std::printf("embedded start, existing one  median %6.1f ms   max %6.1f ms   (10 starts)\n", restarts[5],
                restarts.back());
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Load benchmark of tarnwick-server over loopback"};
    std::string url, durability = "full";
    size_t clients = 16, players = 2000;
    int seconds = 3;
    app.add_option("--url", url, "a running server on loopback (default: start one in this process)");
    app.add_option("--clients", clients, "concurrent clients")->check(CLI::Range(1, 256));
    app.add_option("--seconds", seconds, "length of each scenario")->check(CLI::Range(1, 60));
    app.add_option("--players", players, "accounts with a score on the board before the run")->check(CLI::Range(1, 100000));
    app.add_option("--durability", durability, "full or normal (in-process server only)")
        ->check(CLI::IsMember({"full", "normal"}));
    CLI11_PARSE(app, argc, argv);
    engine::Log::SetConsoleMinimumLevel(engine::LogLevel::Warning);

    std::unique_ptr<server::Server> local;
    std::filesystem::path folder;
    if (url.empty()) {
        folder = MakeTempFolder();
        server::ServerConfig config;
        config.port = 0;
        config.dataFolder = folder;
        config.hashCost = server::PasswordHasher::Cost::Minimum;  // sign-ups are set-up, not measured
        config.threads = static_cast<unsigned>(clients + 4);
        config.fullSync = durability == "full";
        config.rateLimits.attemptsPerAddress = 0;  // every bench account signs up from one address
        local = std::make_unique<server::Server>(config);
        local->Start();
        url = local->url();
    }
    if (!IsLoopback(url)) {
        std::cerr << "tarnwick-server-bench only drives servers on loopback\n";
        return 2;
    }

    std::printf("tarnwick-server-bench: %s, %zu clients, %d s per scenario, %zu players on the board, "
                "durability %s, %u cores\n",
                url.c_str(), clients, seconds, players, local ? durability.c_str() : "as configured",
                std::thread::hardware_concurrency());

    // Set-up: accounts, and a score for each so that the board has depth.
    std::vector<std::string> tokens(players);
    std::atomic<size_t> next{0};
    std::vector<std::thread> setup;
    std::mt19937 seed(42);
    std::string run = std::to_string(seed() % 100000);
    for (size_t t = 0; t < std::min<size_t>(clients, 16); ++t) {
        setup.emplace_back([&] {
            httplib::Client http(url);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            for (size_t i; (i = next++) < players;) {
                std::string name = "bench" + run + "_" + std::to_string(i);
                const std::string credentials = json{{"username", name}, {"password", "Bench.Pass1"}}.dump();
                auto answer = http.Post("/v1/accounts/sign-up", credentials, "application/json");
                // The hash pool turns sign-ups away while it is full; those come again.
                for (int retry = 0; answer && answer->status == 503 && retry < 100; ++retry) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    answer = http.Post("/v1/accounts/sign-up", credentials, "application/json");
                }
                if (!answer || answer->status != 201) {
                    std::fprintf(stderr, "sign-up failed during set-up: %s\n",
                                 answer ? (std::to_string(answer->status) + " " + answer->body).c_str()
                                        : httplib::to_string(answer.error()).c_str());
                    std::exit(1);
                }
                tokens[i] = json::parse(answer->body)["sessionToken"];
                http.Post("/v1/leaderboards/Tarnwick/scores", {{"Authorization", "Bearer " + tokens[i]}},
                          json{{"score", (i * 7919) % 100000}}.dump(), "application/json");
            }
        });
    }
    for (auto& thread : setup) thread.join();

    const std::string profile = ProfileText();
    const auto duration = std::chrono::seconds(seconds);
    auto auth = [&](size_t client, size_t sequence) {
        return httplib::Headers{{"Authorization", "Bearer " + tokens[(client + sequence * clients) % players]}};
    };

    Print("score post", Drive(url, clients, duration, [&](httplib::Client& http, size_t c, size_t s) {
              json body{{"score", static_cast<double>((c * 1000003 + s * 7919) % 200000)},
                        {"metadata", {{"Email", "runner@example.com"}, {"Instagram", "runner_gram"}}}};
              auto answer = http.Post("/v1/leaderboards/Tarnwick/scores", auth(c, s), body.dump(), "application/json");
              return Succeeded(answer, 200);
          }));
    Print("top-100 page read", Drive(url, clients, duration, [&](httplib::Client& http, size_t c, size_t s) {
              auto answer = http.Get("/v1/leaderboards/Tarnwick/tiers/normal/scores?offset=0&limit=100", auth(c, s));
              return Succeeded(answer, 200);
          }));
    const std::string saveBody = json{{"items", {{"saveData", profile}}}}.dump();
    Print("cloud save write", Drive(url, clients, duration, [&](httplib::Client& http, size_t c, size_t s) {
              auto answer = http.Put("/v1/cloudsave/items", auth(c, s), saveBody, "application/json");
              return Succeeded(answer, 200);
          }));
    std::printf("(cloud save body %zu bytes)\n", saveBody.size());

    if (local) {
        local->Stop();
        std::filesystem::remove_all(folder);
    }
    TimeEmbeddedStart();
    return 0;
}
