// tarnwick-server-bench: drives a server over loopback with concurrent clients and prints
// requests per second and p50/p99 latency for a score post, a top-100 page read and a
// cloud save write; then, in the same run, the same work against well-known peers when they
// are installed (redis-server with every write synced, nginx serving the permission document
// as a file, both driven the same way and started here on loopback ports), and times the
// embedded server's start.
//
//   tarnwick-server-bench [--clients 16] [--seconds 3] [--players 2000] [--durability full]
//                         [--io-threads 2] [--connections 256] [--no-peers]
//   tarnwick-server-bench --url http://127.0.0.1:8080   (a server that is running already;
//                                                      it must accept sign-ups)
//   tarnwick-server-bench --database postgresql://... --servers 4
//                         (that many tarnwick-server processes on one PostgreSQL, the clients
//                         spread evenly over them; the database should be a new one)
// Every loop is bounded by time and by count, and only loopback addresses are used. Peers
// are this process's children, stopped by their pid.

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "PeerProcess.h"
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

Result Drive(const std::vector<std::string>& urls, size_t clients, std::chrono::seconds duration,
             const Request& request) {
    std::atomic<size_t> sent{0};
    std::vector<std::vector<double>> latencies(clients);
    std::vector<size_t> failures(clients, 0);
    auto deadline = Clock::now() + duration;
    auto started = Clock::now();
    std::vector<std::thread> threads;
    for (size_t c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client http(urls[c % urls.size()]);  // clients spread evenly over the servers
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

// Requests per second and the 99th percentile latency of one scenario.
struct Rate {
    double perSecond = 0;
    double p99Ms = 0;
};

Rate Print(const char* name, Result result) {
    double p50 = Percentile(result.latenciesMs, 0.50);
    double p99 = Percentile(result.latenciesMs, 0.99);
    double perSecond = static_cast<double>(result.requests) / result.seconds;
    std::printf("%-28s %9.0f req/s   p50 %7.3f ms   p99 %7.3f ms   (%zu requests, %zu failed)\n", name, perSecond, p50,
                p99, result.requests, result.failures);
    return Rate{perSecond, p99};
}

std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char chunk[4096];
        while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
        pclose(pipe);
    }
    return output;
}

// "1.23ms" -> 1.23; wrk writes us, ms or s.
double Milliseconds(const std::string& text) {
    double value = std::atof(text.c_str());
    if (text.find("us") != std::string::npos) return value / 1000;
    if (text.find("ms") != std::string::npos) return value;
    if (text.find('s') != std::string::npos) return value * 1000;
    return value;
}

// wrk's requests per second and p99 for GETs of one address.
std::optional<Rate> Wrk(const std::filesystem::path& wrk, const std::string& url, int connections, int seconds) {
    const int threads = std::min(4, connections);
    std::string output = RunCommand(wrk.string() + " -t " + std::to_string(threads) + " -c " + std::to_string(connections) +
                                    " -d " + std::to_string(seconds) + "s --latency " + url);
    Rate rate;
    size_t at = output.find("Requests/sec:");
    size_t p99 = output.find(" 99%");
    if (at == std::string::npos || p99 == std::string::npos) {
        std::fprintf(stderr, "wrk gave no figures:\n%s\n", output.c_str());
        return std::nullopt;
    }
    rate.perSecond = std::atof(output.c_str() + at + 13);
    size_t value = output.find_first_not_of(' ', p99 + 4);
    rate.p99Ms = Milliseconds(output.substr(value, output.find('\n', value) - value));
    if (output.find("Non-2xx") != std::string::npos) std::fprintf(stderr, "wrk saw failures:\n%s\n", output.c_str());
    return rate;
}

void Ratio(const char* what, const Rate& ours, const char* peer, const Rate& theirs) {
    std::printf("  %-26s %9.0f req/s p99 %6.2f ms | %-34s %9.0f req/s p99 %6.2f ms | %.2fx\n", what, ours.perSecond,
                ours.p99Ms, peer, theirs.perSecond, theirs.p99Ms, theirs.perSecond > 0 ? ours.perSecond / theirs.perSecond : 0);
}

// redis-server with its append-only file synced on every write, ZADD from `clients` clients.
std::optional<Rate> RedisZadd(const std::filesystem::path& folder, size_t clients, int seconds) {
    auto server = PeerProcess::Find("redis-server");
    auto benchmark = PeerProcess::Find("redis-benchmark");
    if (!server || !benchmark) {
        std::printf("  (redis-server or redis-benchmark is not installed: apt-get install -y redis-server)\n");
        return std::nullopt;
    }
    const int port = PeerProcess::FreePort();
    std::filesystem::create_directories(folder / "redis");
    PeerProcess redis(*server,
                      {"--port", std::to_string(port), "--bind", "127.0.0.1", "--dir", (folder / "redis").string(),
                       "--appendonly", "yes", "--appendfsync", "always", "--save", "", "--daemonize", "no"},
                      folder / "redis.log", port);
    // About as many requests as the seconds allow at the rates seen here, so the run stays bounded.
    const int requests = std::max(10000, 40000 * seconds);
    std::string output = RunCommand(benchmark->string() + " -h 127.0.0.1 -p " + std::to_string(port) + " -c " +
                                    std::to_string(clients) + " -n " + std::to_string(requests) +
                                    " -r 100000 -t zadd --csv");
    redis.Stop();
    size_t at = output.find("\"ZADD\",\"");
    if (at == std::string::npos) {
        std::fprintf(stderr, "redis-benchmark gave no figures:\n%s\n", output.c_str());
        return std::nullopt;
    }
    Rate rate;
    rate.perSecond = std::atof(output.c_str() + at + 8);
    // The csv columns after the rate: avg, min, p50, p95, p99, max (ms).
    std::stringstream columns(output.substr(at));
    std::string column;
    for (int i = 0; i < 7 && std::getline(columns, column, ','); ++i)
        if (i == 6) rate.p99Ms = std::atof(column.c_str() + (column.front() == '"' ? 1 : 0));
    return rate;
}

// nginx serving `document` as a static file with `workers` worker processes.
std::optional<Rate> NginxDocument(const std::filesystem::path& folder, const std::string& document, unsigned workers,
                                  const std::filesystem::path& wrk, int connections, int seconds) {
    auto nginx = PeerProcess::Find("nginx");
    if (!nginx) {
        std::printf("  (nginx is not installed: apt-get install -y nginx)\n");
        return std::nullopt;
    }
    const std::filesystem::path root = folder / "nginx";
    std::filesystem::create_directories(root / "www");
    std::ofstream(root / "www" / "permissionData.json") << document;
    // nginx's workers may run as another user; they read the file through these folders.
    for (const auto& path : {folder, root, root / "www"}) ::chmod(path.c_str(), 0755);
    ::chmod((root / "www" / "permissionData.json").c_str(), 0644);
    const int port = PeerProcess::FreePort();
    std::ofstream(root / "nginx.conf") << "daemon off;\nworker_processes " << workers << ";\npid " << (root / "nginx.pid").string()
                                       << ";\nerror_log " << (root / "error.log").string()
                                       << ";\nevents { worker_connections 4096; }\nhttp {\n  access_log off;\n"
                                       << "  client_body_temp_path " << (root / "body").string() << ";\n"
                                       << "  proxy_temp_path " << (root / "proxy").string() << ";\n"
                                       << "  fastcgi_temp_path " << (root / "fastcgi").string() << ";\n"
                                       << "  uwsgi_temp_path " << (root / "uwsgi").string() << ";\n"
                                       << "  scgi_temp_path " << (root / "scgi").string() << ";\n"
                                       << "  default_type application/json;\n  server {\n    listen 127.0.0.1:" << port
                                       << ";\n    root " << (root / "www").string()
                                       << ";\n    location = /permissionData.json { add_header Cache-Control no-cache; }\n  }\n}\n";
    PeerProcess server(*nginx,
                       {"-p", root.string(), "-c", (root / "nginx.conf").string(), "-e", (root / "error.log").string()},
                       root / "nginx.log", port);
    auto rate = Wrk(wrk, "http://127.0.0.1:" + std::to_string(port) + "/permissionData.json", connections, seconds);
    server.Stop();
    return rate;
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
    int seconds = 3, connections = 256;
    unsigned ioThreads = 2;
    bool noPeers = false;
    std::string database;
    unsigned serverCount = 1;
    app.add_option("--database", database, "a PostgreSQL URI: start --servers tarnwick-server processes on it");
    app.add_option("--servers", serverCount, "server processes on --database, the clients spread over them")
        ->check(CLI::Range(1, 16));
    app.add_option("--url", url, "a running server on loopback (default: start one in this process)");
    app.add_option("--clients", clients, "concurrent clients")->check(CLI::Range(1, 256));
    app.add_option("--seconds", seconds, "length of each scenario")->check(CLI::Range(1, 60));
    app.add_option("--players", players, "accounts with a score on the board before the run")->check(CLI::Range(1, 100000));
    app.add_option("--durability", durability, "full or normal (in-process server only)")
        ->check(CLI::IsMember({"full", "normal"}));
    app.add_option("--io-threads", ioThreads, "the in-process server's I/O threads, and nginx's workers")
        ->check(CLI::Range(1, 64));
    app.add_option("--connections", connections, "connections for the document read against nginx")
        ->check(CLI::Range(1, 4096));
    app.add_flag("--no-peers", noPeers, "skip the side-by-side runs against redis and nginx");
    CLI11_PARSE(app, argc, argv);
    engine::Log::SetConsoleMinimumLevel(engine::LogLevel::Warning);

    std::unique_ptr<server::Server> local;
    std::vector<std::unique_ptr<PeerProcess>> processes;
    std::vector<std::string> urls;
    std::filesystem::path folder;
    if (!database.empty()) {
        if (!server::ServerConfig::IsPostgres(database)) {
            std::cerr << "--database takes a postgresql:// URI\n";
            return 2;
        }
        folder = MakeTempFolder();
        std::ofstream(folder / "bench.json") << R"({"rateLimits": {"attemptsPerAddress": 0}, "passwordHashCost": "minimum"})";
        for (unsigned i = 0; i < serverCount; ++i) {
            const int port = PeerProcess::FreePort();
            processes.push_back(std::make_unique<PeerProcess>(
                TARNWICK_SERVER_EXE,
                std::vector<std::string>{"--config", (folder / "bench.json").string(), "--database", database, "--port",
                                         std::to_string(port), "--threads",
                                         std::to_string(clients / serverCount + 4), "--io-threads",
                                         std::to_string(ioThreads)},
                folder / ("server" + std::to_string(i) + ".log"), port));
            urls.push_back("http://127.0.0.1:" + std::to_string(port));
        }
        url = urls.front();
    } else if (url.empty()) {
        folder = MakeTempFolder();
        server::ServerConfig config;
        config.port = 0;
        config.dataFolder = folder;
        config.hashCost = server::PasswordHasher::Cost::Minimum;  // sign-ups are set-up, not measured
        config.threads = static_cast<unsigned>(clients + 4);
        config.ioThreads = ioThreads;
        config.fullSync = durability == "full";
        config.rateLimits.attemptsPerAddress = 0;  // every bench account signs up from one address
        local = std::make_unique<server::Server>(config);
        local->Start();
        url = local->url();
    }
    if (urls.empty()) urls.push_back(url);
    if (!IsLoopback(url)) {
        std::cerr << "tarnwick-server-bench only drives servers on loopback\n";
        return 2;
    }

    std::printf("tarnwick-server-bench: %s%s, %zu clients, %d s per scenario, %zu players on the board, "
                "durability %s, %u cores\n",
                processes.empty() ? url.c_str() : (std::to_string(processes.size()) + " servers on PostgreSQL").c_str(),
                processes.empty() ? (local ? " (SQLite)" : "") : "", clients, seconds, players,
                local ? durability.c_str() : "as configured", std::thread::hardware_concurrency());

    // Set-up: accounts, and a score for each so that the board has depth.
    std::vector<std::string> tokens(players);
    std::atomic<size_t> next{0};
    std::vector<std::thread> setup;
    std::mt19937 seed(42);
    std::string run = std::to_string(seed() % 100000);
    for (size_t t = 0; t < std::min<size_t>(clients, 16); ++t) {
        setup.emplace_back([&, t] {
            httplib::Client http(urls[t % urls.size()]);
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

    Rate scorePost = Print("score post", Drive(urls, clients, duration, [&](httplib::Client& http, size_t c, size_t s) {
              json body{{"score", static_cast<double>((c * 1000003 + s * 7919) % 200000)},
                        {"metadata", {{"Email", "runner@example.com"}, {"Instagram", "runner_gram"}}}};
              auto answer = http.Post("/v1/leaderboards/Tarnwick/scores", auth(c, s), body.dump(), "application/json");
              return Succeeded(answer, 200);
          }));
    Print("top-100 page read", Drive(urls, clients, duration, [&](httplib::Client& http, size_t c, size_t s) {
              auto answer = http.Get("/v1/leaderboards/Tarnwick/tiers/normal/scores?offset=0&limit=100", auth(c, s));
              return Succeeded(answer, 200);
          }));
    const std::string saveBody = json{{"items", {{"saveData", profile}}}}.dump();
    Rate cloudSave = Print("cloud save write", Drive(urls, clients, duration, [&](httplib::Client& http, size_t c, size_t s) {
              auto answer = http.Put("/v1/cloudsave/items", auth(c, s), saveBody, "application/json");
              return Succeeded(answer, 200);
          }));
    std::printf("(cloud save body %zu bytes)\n", saveBody.size());

    if (!noPeers) {
        std::printf("side by side, measured in this run:\n");
        const std::filesystem::path peerFolder = MakeTempFolder();
        if (auto redis = RedisZadd(peerFolder, clients, seconds)) {
            Ratio("score post", scorePost, ("redis ZADD, fsync always, " + std::to_string(clients) + " cl.").c_str(), *redis);
            Ratio("cloud save write", cloudSave, "the same redis ZADD", *redis);
        }
        if (auto wrk = PeerProcess::Find("wrk")) {
            httplib::Client http(url);
            auto document = http.Get("/permissionData.json");
            auto ours = Wrk(*wrk, url + "/permissionData.json", connections, seconds);
            auto nginx = document && ours ? NginxDocument(peerFolder, document->body,
                                                          ioThreads, *wrk, connections, seconds)
                                          : std::nullopt;
            std::string what = "document read, " + std::to_string(connections) + " conn.";
            if (ours && nginx) Ratio(what.c_str(), *ours, "nginx, the same file", *nginx);
            else if (ours) std::printf("  %-26s %9.0f req/s p99 %6.2f ms\n", what.c_str(), ours->perSecond, ours->p99Ms);
        } else {
            std::printf("  (wrk is not installed: apt-get install -y wrk; the document read is not compared)\n");
        }
        std::filesystem::remove_all(peerFolder);
    }

    if (local || !processes.empty()) {
        if (local) local->Stop();
        for (auto& process : processes) process->Stop();
        std::filesystem::remove_all(folder);
    }
    if (processes.empty()) TimeEmbeddedStart();
    return 0;
}
