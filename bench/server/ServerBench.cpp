// tarnwick-server-bench: drives a server over loopback and prints requests per second and
// p50/p99 latency for a score post, a top-100 page read and a cloud save write, with the CPU
// the load generator, the servers and the database used for them. The load generator holds
// many keep-alive connections on a few epoll threads, one request in flight on each, so that
// a run measures the servers rather than clients waiting for their answers.
//
//   tarnwick-server-bench [--clients 256] [--client-threads 2] [--seconds 3] [--players 2000]
//                         [--durability full] [--io-threads 2] [--connections 256] [--no-peers]
//       the server in this process on SQLite; then, in the same run, the same work against
//       well-known peers when they are installed (redis-server with every write synced,
//       nginx serving the permission document as a file, started here on loopback ports),
//       and the embedded server's start.
//   tarnwick-server-bench --url http://127.0.0.1:8080   (a server that is running already;
//                                                      it must accept sign-ups)
//   tarnwick-server-bench --database postgresql://.../postgres --servers 1,2,4
//                         [--cores-per-server 2 --server-cores 0-7 --client-cores 12-14]
//       one tarnwick-server process on SQLite, then 1, 2 and 4 processes on a new database
//       each of that cluster (the connections spread evenly over them), then pgbench's
//       simple update on the same cluster, and a summary with the last count's ratio to the
//       first. With --cores-per-server each server runs on cores of its own, as it would on
//       a machine of its own; the database's cores are read from its postmaster (start it
//       under taskset).
// Every loop is bounded by time and by count, and only loopback addresses are used. Peers
// and servers are this process's children, stopped by their pid.

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <pqxx/connection>
#include <pqxx/nontransaction>

#include "LoadGenerator.h"
#include "PeerProcess.h"
#include "engine/log/Log.h"
#include "server/EmbeddedServer.h"
#include "server/Server.h"
#include "server/storage/PostgresConnection.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr size_t k_MaxRequestsPerScenario = 5000000;

std::filesystem::path MakeTempFolder() {
    // mkdtemp writes the unique name over the X's in place, which is why it gets the string's own
    // buffer. The folder is created for this user only, and whoever called has to remove it.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

bool IsLoopback(const std::string& url) {
    return url.rfind("http://127.", 0) == 0 || url.rfind("http://localhost", 0) == 0 || url.rfind("http://[::1]", 0) == 0;
}

// Reorders `values`: nth_element brings the wanted element to its index without a full sort. The
// index is p times the size, capped at the last element, so 10 values and p 0.5 give index 5, the
// upper of the two middle ones. No values give 0.
double Percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
    return values[index];
}

// Requests per second and the 99th percentile latency of one scenario.
struct Rate {
    // Stays 0 for a scenario that was not run; the places that divide by a rate test for that.
    double perSecond = 0;
    double p99Ms = 0;
};

// Takes the result by value because Percentile reorders the latencies. Only requests that did not
// fail count in the rate, while the latency of an answer with a wrong status stays in the
// percentiles. Cores are CPU seconds over wall seconds: 3 s of CPU in a 2 s run are 1.5 cores.
Rate Print(const char* name, LoadGenerator::Result result, const std::string& cpu = {}) {
    double p50 = Percentile(result.latenciesMs, 0.50);
    double p99 = Percentile(result.latenciesMs, 0.99);
    double perSecond = static_cast<double>(result.requests - result.failures) / result.seconds;
    std::printf("%-20s %8.0f req/s  p50 %6.2f ms  p99 %6.2f ms  (%zu, %zu failed)  client %.2f cores%s\n", name,
                perSecond, p50, p99, result.requests, result.failures, result.cpuSeconds / result.seconds, cpu.c_str());
    return Rate{perSecond, p99};
}

// Goes through the shell, so arguments with special characters must arrive quoted. Error output is
// mixed into the text, and the exit status is not looked at: callers that need figures search for
// them and print the whole text when they are missing. An empty string comes back if the command
// could not be started.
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
    // "us" and "ms" are tested before the bare "s" that both contain. "850us" gives 0.85, "1.20s"
    // gives 1200, and a number without a unit is taken as milliseconds.
    if (text.find("us") != std::string::npos) return value / 1000;
    if (text.find("ms") != std::string::npos) return value;
    if (text.find('s') != std::string::npos) return value * 1000;
    return value;
}

// wrk's requests per second and p99 for GETs of one address.
std::optional<Rate> Wrk(const std::filesystem::path& wrk, const std::string& url, int connections, int seconds) {
    // wrk wants at least one connection per thread, so 2 connections get 2 threads and 256 get 4.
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
    // 13 is the length of "Requests/sec:"; atof skips the blanks that follow.
    rate.perSecond = std::atof(output.c_str() + at + 13);
    // Steps over the 4 characters of " 99%" and the padding after them, then takes the rest of
    // that line, such as "4.61ms", unit included.
    size_t value = output.find_first_not_of(' ', p99 + 4);
    rate.p99Ms = Milliseconds(output.substr(value, output.find('\n', value) - value));
    // Answers other than 2xx or 3xx are reported but do not discard the rate, so this message has
    // to be read along with the figures.
    if (output.find("Non-2xx") != std::string::npos) std::fprintf(stderr, "wrk saw failures:\n%s\n", output.c_str());
    return rate;
}

// The last figure is our rate over the peer's, so 2.00x means twice the peer's throughput. A peer
// rate of 0 prints 0.00x instead of dividing by it.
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
    // Kept in the foreground with --daemonize no: a daemon would fork away, and the pid
    // PeerProcess holds would no longer be the server's. The --dir folder has to exist before the
    // start, hence create_directories above.
    PeerProcess redis(*server,
                      {"--port", std::to_string(port), "--bind", "127.0.0.1", "--dir", (folder / "redis").string(),
                       "--appendonly", "yes", "--appendfsync", "always", "--save", "", "--daemonize", "no"},
                      folder / "redis.log", port);
    // About as many requests as the seconds allow at the rates seen here, so the run stays bounded.
    const int requests = std::max(10000, 40000 * seconds);
    // This tool is bounded by a count rather than a time: 3 seconds become 120000 requests,
    // however long they take. -r draws the random part of the commands from 100000 values, so that
    // the sorted set grows instead of updating one member.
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
    // 8 is the length of the marker up to and including the quote that opens the rate, so atof
    // starts on its first digit.
    rate.perSecond = std::atof(output.c_str() + at + 8);
    // The csv columns after the rate: avg, min, p50, p95, p99, max (ms).
    std::stringstream columns(output.substr(at));
    std::string column;
    // Counting from the test's name as column 0, the rate is column 1 and p99 column 6. The
    // opening quote is skipped because atof would stop at it and give 0. If the line has fewer
    // columns, p99 stays 0.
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
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // nginx is started.
    std::ofstream(root / "www" / "permissionData.json") << document;
    // nginx's workers may run as another user; they read the file through these folders.
    for (const auto& path : {folder, root, root / "www"}) ::chmod(path.c_str(), 0755);
    ::chmod((root / "www" / "permissionData.json").c_str(), 0644);
    const int port = PeerProcess::FreePort();
    // "daemon off" keeps the master process as PeerProcess's own child, to be stopped by its pid.
    // The pid file, logs and temporary paths are all moved under `root`, because the built-in
    // defaults usually lie in system folders an ordinary user cannot write to. The access log is
    // off, so nginx is not timed while writing a line per request.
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
    // Same tool, path, connections and seconds as main uses for our own server, so the two rates
    // can be set side by side.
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
        // Each folder is started twice: round 0 creates the database and round 1 finds the one
        // round 0 left, so the folder may go only after both. Stopping is outside the timed span.
        for (int round = 0; round < 2; ++round) {
            auto begin = Clock::now();
            auto embedded = server::EmbeddedServer::Start(folder);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            (round == 0 ? firstStarts : restarts).push_back(ms);
            embedded->Stop();
        }
        std::filesystem::remove_all(folder);
    }
    // Of ten sorted values, index 5 is the upper of the two middle ones and serves as the median;
    // back() is the slowest start.
    std::sort(firstStarts.begin(), firstStarts.end());
    std::sort(restarts.begin(), restarts.end());
    std::printf("embedded start, new database  median %6.1f ms   max %6.1f ms   (10 starts)\n", firstStarts[5],
                firstStarts.back());
    std::printf("embedded start, existing one  median %6.1f ms   max %6.1f ms   (10 starts)\n", restarts[5],
                restarts.back());
}


// ---- Placement: which cores each process may run on ----

// "0-7,12" -> 0 1 2 3 4 5 6 7 12; throws on anything else.
std::vector<int> ParseCores(const std::string& text) {
    std::vector<int> cores;
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        // Empty parts are skipped, so "1,,2" gives 1 and 2, and an empty text gives an empty list,
        // which elsewhere means not pinned.
        if (part.empty()) continue;
        const size_t dash = part.find('-');
        size_t used = 0;
        // stoi stops at the dash, so "0-7" gives 0 here and 7 from the text behind the dash. On a
        // word such as "unknown" it throws by itself, which main relies on when the database's
        // cores could not be read.
        const int first = std::stoi(part, &used);
        const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
        // A cpu_set_t holds the cores 0 to CPU_SETSIZE - 1, so every number passed on to CPU_SET
        // has to lie below that. A range running backwards, such as "7-3", is refused too.
        if (first < 0 || last < first || last >= CPU_SETSIZE) throw std::invalid_argument("bad core list " + text);
        for (int core = first; core <= last; ++core) cores.push_back(core);
    }
    return cores;
}

// Writes runs of neighbouring numbers as ranges: 0 1 2 5 becomes "0-2,5". The list is taken in its
// given order, so 2 1 0 stays "2,1,0". An empty list reads "any", matching its meaning as not
// pinned.
std::string FormatCores(const std::vector<int>& cores) {
    std::string text;
    for (size_t i = 0; i < cores.size();) {
        size_t j = i;
        while (j + 1 < cores.size() && cores[j + 1] == cores[j] + 1) ++j;
        if (!text.empty()) text += ',';
        text += std::to_string(cores[i]);
        if (j > i) text += "-" + std::to_string(cores[j]);
        i = j + 1;
    }
    return text.empty() ? "any" : text;
}

// This thread and the ones it starts afterwards (the load generator's, pgbench) run on `cores`.
void RunHereOn(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core : cores) CPU_SET(core, &set);
    // The call fails when the set holds no core this process may use, for instance numbers beyond
    // the machine's last core.
    if (sched_setaffinity(0, sizeof set, &set) != 0) throw std::runtime_error("cannot run on cores " + FormatCores(cores));
}

// A line of /proc/PID/status ("PPid:", "Cpus_allowed_list:"), its value trimmed.
std::string StatusField(pid_t pid, const std::string& field) {
    // A process that has ended has no status file, so the result is empty, just as for an unknown
    // field. Callers have to test for that before turning the text into a number. The colon
    // belongs to `field`, so that a longer name with the same beginning does not match.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) {
            const size_t value = line.find_first_not_of(" \t", field.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    return {};
}

// Seconds a process's threads have run on a core so far (/proc/PID/task/*/schedstat).
double CpuSeconds(pid_t pid) {
    double total = 0;
    std::error_code error;
    // With the error code, a process that is already gone yields no entries and a total of 0
    // instead of an exception.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        double running = 0;
        // The first number of schedstat is the time spent running, in nanoseconds. Only threads
        // alive now are listed, so a difference of two readings fits processes whose threads last
        // through the scenario.
        if (stat >> running) total += running / 1e9;
    }
    return total;
}

double CpuSeconds(const std::vector<pid_t>& pids) {
    double total = 0;
    for (pid_t pid : pids) total += CpuSeconds(pid);
    return total;
}

// Seconds the given cores have spent so far busy (whoever ran) and idle (/proc/stat).
struct CoreTimes {
    double busy = 0;
    double idle = 0;
};

CoreTimes TimesOf(const std::vector<int>& cores) {
    CoreTimes times;
    std::ifstream stat("/proc/stat");
    for (std::string line; std::getline(stat, line);) {
        // Keeps the lines of single cores, "cpu0 ..." and so on. The first line, the sum over the
        // machine, has a blank after "cpu" and is dropped, or every core would count twice.
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3]))) continue;
        std::stringstream fields(line.substr(3));
        int core = -1;
        fields >> core;
        if (std::find(cores.begin(), cores.end(), core) == cores.end()) continue;
        double ticks[8] = {};  // user nice system idle iowait irq softirq steal
        for (double& tick : ticks) fields >> tick;
        // Waiting for I/O counts as idle, since the core is free for others meanwhile. Interrupts
        // and stolen time count as busy because no process here could have used them.
        times.busy += ticks[0] + ticks[1] + ticks[2] + ticks[5] + ticks[6] + ticks[7];
        times.idle += ticks[3] + ticks[4];
    }
    // The kernel counts in clock ticks: at 100 a second, 250 ticks are 2.5 s.
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    times.busy /= tick;
    times.idle /= tick;
    return times;
}

// The database's processes so far: its postmaster and every child of it (one backend a
// connection), by pid, so that backends opened during a scenario count from zero.
std::map<pid_t, double> DatabaseCpu(pid_t postmaster) {
    std::map<pid_t, double> found{{postmaster, CpuSeconds(postmaster)}};
    const std::string parent = std::to_string(postmaster);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only folders with a number for a name are processes; /proc holds much else beside them.
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const pid_t pid = std::stoi(name);
        // A process that ended after being listed gives an empty parent and is left out. Only
        // direct children are taken, which is enough because the postmaster forks its backends
        // itself.
        if (StatusField(pid, "PPid:") == parent) found[pid] = CpuSeconds(pid);
    }
    return found;
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", one, five, fifteen);
    return text;
}

// ---- The scenarios ----

// Accounts, and a score for each so that the board has depth; their session tokens.
std::vector<std::string> SignUp(const std::vector<std::string>& urls, size_t players) {
    // Sized before the threads start: each writes only the slots it claimed, so the vector needs
    // no lock and never moves.
    std::vector<std::string> tokens(players);
    std::atomic<size_t> next{0};
    std::vector<std::thread> setup;
    std::random_device entropy;
    // A number drawn for each run goes into the names, so that a second run against the same
    // running server is unlikely to meet accounts the first one left there.
    const std::string run = std::to_string(entropy() % 1000000);
    // Sixteen threads share the set-up, each bound to one server: with 4 URLs, threads 0, 4, 8 and
    // 12 use the first.
    for (size_t t = 0; t < 16; ++t) {
        setup.emplace_back([&, t] {
            httplib::Client http(urls[t % urls.size()]);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            // The atomic increment hands out each player once, and a thread ends when the number
            // it draws reaches `players`. Slower threads simply draw fewer.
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
                    // Ends the whole process from this thread, because the scenarios index
                    // `tokens` for every player and one missing token would turn into failed
                    // requests later.
                    std::exit(1);
                }
                tokens[i] = json::parse(answer->body)["sessionToken"];
                // 7919 is prime and does not divide 100000, so up to 100000 players get scores
                // that all differ, scattered rather than rising: player 1 gets 7919 and player 13
                // gets 102947 % 100000 = 2947.
                http.Post("/v1/leaderboards/Tarnwick/scores", {{"Authorization", "Bearer " + tokens[i]}},
                          json{{"score", (i * 7919) % 100000}}.dump(), "application/json");
            }
        });
    }
    for (auto& thread : setup) thread.join();
    return tokens;
}

// CPU of the processes on the other side of a run: the servers and the database.
// What shared the cores: each side's own CPU, and the work of other processes on its cores
// (other builds on a shared machine), which a machine of its own would not have.
struct Watched {
    // Empty when the server's CPU is not to be told apart, as in main's run without --database;
    // the servers' part is then left out of the printed line.
    std::vector<pid_t> servers;
    std::vector<int> serverCores;  // empty: not pinned, nothing to tell
    // 0 means that the database is not watched, as for SQLite, whose work is done inside the
    // server process.
    pid_t postmaster = 0;
    std::vector<int> databaseCores;
};

struct Figures {
    Rate scorePost, page, cloudSave;
};

// Which scenarios run ("score", "page", "save"); all when empty. For profiling one of them.
std::vector<std::string> s_Scenarios;

bool s_UniformScores = false;  // every post's score from anywhere in 0 to 200,000

bool Wanted(const char* scenario) {
    return s_Scenarios.empty() || std::find(s_Scenarios.begin(), s_Scenarios.end(), scenario) != s_Scenarios.end();
}

// Runs the wanted scenarios one after another on the same accounts and returns their rates. The
// request callbacks are called from the load generator's threads, so they only read what they
// capture. `tokens` must not be empty, as its size is a divisor.
Figures RunScenarios(const LoadGenerator& load, const std::vector<std::string>& tokens, std::chrono::milliseconds duration,
                     const Watched& watched) {
    const size_t players = tokens.size();
    // Moves a connection to another player with each request: with 2000 players, connection 3
    // starts as player 3 and its next request is for 7922 % 2000 = 1922. Because 7919 is prime, a
    // connection passes through all players before repeating one, unless their number is a
    // multiple of 7919.
    auto player = [&](size_t connection, size_t sequence) { return (connection + sequence * 7919) % players; };
    auto token = [&](size_t connection, size_t sequence) -> const std::string& {
        return tokens[player(connection, sequence)];
    };
    auto measure = [&](const char* name, int status, const LoadGenerator::Request& request) {
        // The kernel's counters have been running since each process or the machine started, so
        // they are read before the load and again after it, and only the differences are printed.
        const double servers = CpuSeconds(watched.servers);
        const auto database = watched.postmaster ? DatabaseCpu(watched.postmaster) : std::map<pid_t, double>();
        const CoreTimes serverCores = TimesOf(watched.serverCores), databaseCores = TimesOf(watched.databaseCores);
        auto result = load.Run(duration, k_MaxRequestsPerScenario, status, request);
        std::string cpu;
        char text[128];
        // Our side's cores; on pinned cores, what other processes had of them and what stayed idle.
        auto tell = [&](const char* side, double used, const std::vector<int>& cores, const CoreTimes& before) {
            std::snprintf(text, sizeof text, ", %s %.2f", side, used / result.seconds);
            cpu += text;
            if (cores.empty()) return;
            // On 4 cores over 3 s, 9 s busy of which our side used 7.5 s print as others 0.50, and
            // 3 s idle as idle 1.00. Busy time comes in ticks and `used` in nanoseconds, so their
            // difference can fall slightly below zero; the max hides that.
            const CoreTimes after = TimesOf(cores);
            std::snprintf(text, sizeof text, " of %zu (others %.2f, idle %.2f)", cores.size(),
                          std::max(0.0, (after.busy - before.busy - used) / result.seconds),
                          (after.idle - before.idle) / result.seconds);
            cpu += text;
        };
        if (!watched.servers.empty())
            tell("servers", CpuSeconds(watched.servers) - servers, watched.serverCores, serverCores);
        if (watched.postmaster) {
            double used = 0;
            for (const auto& [pid, now] : DatabaseCpu(watched.postmaster)) {
                auto before = database.find(pid);
                used += now - (before == database.end() ? 0 : before->second);
            }
            tell("database", used, watched.databaseCores, databaseCores);
        }
        return Print(name, std::move(result), cpu);
    };
    Figures figures;
    const std::string metadata = R"("metadata":{"Email":"runner@example.com","Instagram":"runner_gram"})";
    if (Wanted("score")) figures.scorePost = measure("score post", 200, [&](size_t c, size_t s) {
        // A player's runs end around their own level (60 to 100% of it), so that the board keeps
        // its spread and most posts do not beat the player's best, as on a live board; scores
        // drawn from the whole range instead push every best to the top few buckets of ranks.
        const size_t level = 1000 + (player(c, s) * 7919) % 199000;
        // The multiplication comes before the division, so nothing is lost to rounding early.
        // Player 10 has level 1000 + 79190 = 80190; on connection 10, sequence 0, the factor is
        // 600 + 310 = 910, and the score 80190 * 910 / 1000 = 72972. The factor ends at 1000, so
        // no post goes above the level.
        const size_t score =
            s_UniformScores ? (c * 1000003 + s * 7919) % 200000 : level * (600 + (c * 31 + s * 17) % 401) / 1000;
        const std::string body = "{\"score\":" + std::to_string(score) + "," + metadata + "}";
        return LoadGenerator::HttpText("POST", "/v1/leaderboards/Tarnwick/scores", token(c, s), body);
    });
    if (Wanted("page")) figures.page = measure("top-100 page read", 200, [&](size_t c, size_t s) {
        return LoadGenerator::HttpText("GET", "/v1/leaderboards/Tarnwick/tiers/normal/scores?offset=0&limit=100",
                                       token(c, s), "");
    });
    // The profile goes in as a string that itself holds JSON, and dump escapes its quotes. It is
    // built once, outside the callback, so that serialising it does not add to the generator's CPU
    // on every request.
    const std::string saveBody = json{{"items", {{"saveData", ProfileText()}}}}.dump();
    if (Wanted("save")) figures.cloudSave = measure("cloud save write", 200, [&](size_t c, size_t s) {
        return LoadGenerator::HttpText("PUT", "/v1/cloudsave/items", token(c, s), saveBody);
    });
    return figures;
}

int PortOf(const std::string& url) {
    const size_t colon = url.rfind(':');
    return colon == std::string::npos ? 80 : std::atoi(url.c_str() + colon + 1);
}

// The URI with another database name: postgresql://user@host:port/NAME?options.
std::string WithDatabase(const std::string& uri, const std::string& name) {
    const size_t hosts = uri.find("://");
    const size_t slash = uri.find('/', hosts == std::string::npos ? 0 : hosts + 3);
    const size_t query = uri.find('?', slash == std::string::npos ? 0 : slash);
    std::string base = slash == std::string::npos ? uri.substr(0, query) : uri.substr(0, slash);
    return base + "/" + name + (query == std::string::npos ? "" : uri.substr(query));
}

// PostgreSQL refuses CREATE and DROP DATABASE inside a transaction block, so the statement runs in
// a nontransaction. That object dies at the end of the line, leaving the connection free for the
// next one, as libpqxx allows only one at a time.
void Admin(pqxx::connection& admin, const std::string& sql) { pqxx::nontransaction(admin).exec(sql); }

// pgbench's simple update (-N) on its own database of the same cluster: transactions a second.
std::optional<double> PgbenchRate(pqxx::connection& admin, const std::string& uri, unsigned clients, int seconds) {
    std::optional<std::filesystem::path> pgbench;
    if (const char* bin = std::getenv("TARNWICK_TEST_POSTGRES_BIN")) pgbench = std::filesystem::path(bin) / "pgbench";
    // The folder from the environment is tried first; if it is not set or has no executable
    // pgbench in it, the usual search follows.
    if (!pgbench || ::access(pgbench->c_str(), X_OK) != 0) pgbench = PeerProcess::Find("pgbench");
    if (!pgbench) {
        std::printf("(pgbench is not installed: apt-get install -y postgresql-contrib; its rate is not measured)\n");
        return std::nullopt;
    }
    // Removes what an earlier run left behind if it ended before its own DROP; CREATE would fail
    // on an existing name.
    Admin(admin, "DROP DATABASE IF EXISTS tarnwick_bench_pgbench");
    Admin(admin, "CREATE DATABASE tarnwick_bench_pgbench");
    // Quoted for the shell that RunCommand uses, where the ? and & of a URI's options have a
    // meaning of their own.
    const std::string target = "'" + WithDatabase(uri, "tarnwick_bench_pgbench") + "'";
    // Scale 10 fills the accounts table with a million rows. The -N run below leaves out the
    // updates of tellers and branches, so its clients do not queue for the ten branch rows.
    RunCommand(pgbench->string() + " -q -i -s 10 " + target);
    const unsigned threads = std::min(clients, 4u);
    std::string output = RunCommand(pgbench->string() + " -N -c " + std::to_string(clients) + " -j " +
                                    std::to_string(threads) + " -T " + std::to_string(seconds) + " " + target);
    Admin(admin, "DROP DATABASE IF EXISTS tarnwick_bench_pgbench");
    const size_t at = output.find("tps = ");
    if (at == std::string::npos) {
        std::fprintf(stderr, "pgbench gave no figures:\n%s\n", output.c_str());
        return std::nullopt;
    }
    // 6 is the length of "tps = ", so atof starts at the number.
    return std::atof(output.c_str() + at + 6);
}

// A column of the summary: one store and server count.
struct Column {
    std::string name;
    Figures figures;
};

void PrintSummary(const std::vector<Column>& columns, const std::vector<unsigned>& counts) {
    std::printf("\nsummary, req/s (p99 ms):\n%-20s", "");
    for (const auto& column : columns) std::printf(" %18s", column.name.c_str());
    const bool ratio = counts.size() >= 2;
    if (ratio) std::printf("   %u : %u", counts.back(), counts.front());
    std::printf("\n");
    // Takes a pointer to a member of Figures, so that one lambda prints the row of each scenario
    // from the same columns.
    auto row = [&](const char* name, Rate Figures::*rate) {
        std::printf("%-20s", name);
        for (const auto& column : columns) {
            char cell[40];
            std::snprintf(cell, sizeof cell, "%.0f (%.1f)", (column.figures.*rate).perSecond, (column.figures.*rate).p99Ms);
            std::printf(" %18s", cell);
        }
        if (ratio) {
            // The columns of PostgreSQL are the last counts.size() ones.
            const auto& first = columns[columns.size() - counts.size()].figures.*rate;
            // With the columns SQLite, x1, x2 and x4 and three counts, `first` is columns[1] and
            // `last` columns[3]. This depends on the SQLite column being added ahead of the
            // others, and it compares the counts in the order they were given.
            const auto& last = columns.back().figures.*rate;
            std::printf("   %.2fx", first.perSecond > 0 ? last.perSecond / first.perSecond : 0);
        }
        std::printf("\n");
    };
    row("score post", &Figures::scorePost);
    row("top-100 page read", &Figures::page);
    row("cloud save write", &Figures::cloudSave);
}

}  // namespace

// After the options and the placement of cores there are two separate paths. With --database,
// server processes are started for each count, the summary is printed and main returns. Otherwise
// one server is used, in this process or at --url, followed by the peers and the embedded start.
// The exit code is 2 for arguments it cannot use and 1 for a failed run on --database.
int main(int argc, char** argv) {
    CLI::App app{"Load benchmark of tarnwick-server over loopback"};
    std::string url, durability = "full";
    size_t clients = 256, players = 2000;
    unsigned clientThreads = 2;
    int seconds = 3, connections = 256;
    unsigned ioThreads = 2, serverThreads = 16, coresPerServer = 0;
    bool noPeers = false, noSqlite = false, noPgbench = false;
    std::string database, serverCores, clientCores;
    std::vector<unsigned> serverCounts{1};
    unsigned rounds = 1;
    app.add_option("--database", database,
                   "a PostgreSQL URI of a database the bench may create databases from: start --servers "
                   "tarnwick-server processes on a new database each");
    app.add_option("--servers", serverCounts, "server processes on --database, one run each (1,2,4)")
        ->delimiter(',')
        ->check(CLI::Range(1, 16));
    app.add_option("--url", url, "a running server on loopback (default: start one in this process)");
    app.add_option("--clients", clients, "connections, each with one request in flight")->check(CLI::Range(1, 4096));
    app.add_option("--client-threads", clientThreads, "threads driving the connections")->check(CLI::Range(1, 64));
    app.add_option("--seconds", seconds, "length of each scenario")->check(CLI::Range(1, 60));
    app.add_option("--players", players, "accounts with a score on the board before the run")->check(CLI::Range(1, 100000));
    app.add_option("--durability", durability, "full or normal (SQLite only)")->check(CLI::IsMember({"full", "normal"}));
    app.add_option("--io-threads", ioThreads, "each server's I/O threads, and nginx's workers")->check(CLI::Range(1, 64));
    app.add_option("--server-threads", serverThreads, "each server process's worker threads (its pool holds one more "
                                                      "database connection)")
        ->check(CLI::Range(1, 256));
    app.add_option("--cores-per-server", coresPerServer,
                   "pin each server process to this many cores of its own, as a machine of that size")
        ->check(CLI::Range(0, 64));
    app.add_option("--server-cores", serverCores, "the cores the servers are given from, in order (default 0-)");
    app.add_option("--client-cores", clientCores, "the cores of the load generator and pgbench (default: any)");
    app.add_option("--connections", connections, "connections for the document read against nginx")
        ->check(CLI::Range(1, 4096));
    app.add_option("--rounds", rounds, "with --database: run every count this many times and keep the best")
        ->check(CLI::Range(1, 10));
    app.add_flag("--no-peers", noPeers, "skip the side-by-side runs against redis and nginx");
    app.add_flag("--no-sqlite", noSqlite, "with --database: skip the run against one SQLite server process");
    app.add_flag("--no-pgbench", noPgbench, "with --database: skip pgbench's simple update on the same cluster");
    app.add_option("--scenarios", s_Scenarios, "only these of score, page and save (default: all)")
        ->delimiter(',')
        ->check(CLI::IsMember({"score", "page", "save"}));
    std::string scores = "level";
    app.add_option("--scores", scores,
                   "level: each player's posts end around a level of their own; uniform: anywhere in 0 to 200,000")
        ->check(CLI::IsMember({"level", "uniform"}));
    CLI11_PARSE(app, argc, argv);
    s_UniformScores = scores == "uniform";
    // Keeps lines below Warning off the console, where the figures are printed.
    engine::Log::SetConsoleMinimumLevel(engine::LogLevel::Warning);

    const unsigned machineCores = std::thread::hardware_concurrency();
    std::vector<int> clientPlace, serverPlace;
    try {
        if (!clientCores.empty()) clientPlace = ParseCores(clientCores);
        if (coresPerServer > 0) {
            serverPlace = serverCores.empty() ? std::vector<int>() : ParseCores(serverCores);
            if (serverCores.empty())
                for (int core = 0; core < static_cast<int>(machineCores); ++core) serverPlace.push_back(core);
            // The largest count decides, as the runs follow one another and reuse the same cores:
            // --servers 1,2,4 with 2 cores each needs 8. Checking it here keeps every slice
            // coresOf takes within the list.
            const unsigned most = *std::max_element(serverCounts.begin(), serverCounts.end());
            if (serverPlace.size() < static_cast<size_t>(most) * coresPerServer) {
                std::cerr << most << " servers of " << coresPerServer << " cores need more than the cores "
                          << FormatCores(serverPlace) << "\n";
                return 2;
            }
        }
        if (!clientPlace.empty()) RunHereOn(clientPlace);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    // Server i gets the i-th slice of the list: from 0-7 with 2 cores each, server 1 gets cores 2
    // and 3. An empty result tells PeerProcess not to pin.
    auto coresOf = [&](unsigned server) {
        if (serverPlace.empty()) return std::vector<int>();
        auto from = serverPlace.begin() + static_cast<long>(server * coresPerServer);
        return std::vector<int>(from, from + coresPerServer);
    };
    const auto duration = std::chrono::milliseconds(seconds * 1000);
    const std::string loadAtStart = LoadAverage();

    if (!database.empty()) {
        if (!server::ServerConfig::IsPostgres(database)) {
            std::cerr << "--database takes a postgresql:// URI\n";
            return 2;
        }
        server::PostgresConnection adminConnection(database);
        pqxx::connection& admin = adminConnection.raw();
        const pid_t backend = pqxx::nontransaction(admin).exec("SELECT pg_backend_pid()")[0][0].as<int>();
        // The backend serving this connection is a child of the postmaster, so its parent's pid
        // leads there. The lookup is in this machine's /proc and so presumes that the database
        // runs here; if nothing is found, postmaster is 0 and the database's CPU is left out.
        const std::string parent = StatusField(backend, "PPid:");
        const pid_t postmaster = parent.empty() ? 0 : std::stoi(parent);
        const std::string databaseCores = postmaster ? StatusField(postmaster, "Cpus_allowed_list:") : "unknown";

        const std::filesystem::path folder = MakeTempFolder();
        // The same relief the in-process server gets further down: all accounts sign up from one
        // address, and the cheapest hash keeps the unmeasured set-up short.
        std::ofstream(folder / "bench.json") << R"({"rateLimits": {"attemptsPerAddress": 0}, "passwordHashCost": "minimum"})";
        std::printf("tarnwick-server-bench: %zu connections on %u client threads, %d s per scenario, %zu players on "
                    "the board; each server %u workers, %u I/O threads\n",
                    clients, clientThreads, seconds, players, serverThreads, ioThreads);
        std::printf("placement: clients on cores %s; database on %s; servers %s; machine %u cores, load average %s\n",
                    FormatCores(clientPlace).c_str(), databaseCores.c_str(),
                    coresPerServer ? (std::to_string(coresPerServer) + " cores each from " + FormatCores(serverPlace)).c_str()
                                   : "on any core",
                    machineCores, loadAtStart.c_str());

        // The database's cores when it was given some of its own.
        std::vector<int> databasePlace;
        // "unknown" and an empty text are no core lists: the first throws and the second parses to
        // nothing. Either way the list stays empty and the report gives only the database's own
        // CPU.
        try {
            databasePlace = ParseCores(databaseCores);
        } catch (const std::exception&) {
        }
        // A list covering the whole machine means that the database was not pinned. The "others"
        // figure would then mostly show the servers and the load generator.
        if (databasePlace.size() >= machineCores) databasePlace.clear();

        // `count` server processes on `store`, started and signed up to, then the scenarios.
        // Over several rounds each column keeps its best figures: other work on a shared
        // machine only ever slows a run down.
        std::vector<Column> columns;
        auto keep = [&](const std::string& name, const Figures& figures) {
            auto column = std::find_if(columns.begin(), columns.end(), [&](const Column& c) { return c.name == name; });
            if (column == columns.end()) {
                columns.push_back(Column{name, figures});
                return;
            }
            // Replaces the whole Rate, so a p99 belongs to the same round as the rate beside it.
            // Each scenario is judged alone, so one column can hold figures from different rounds.
            auto best = [](Rate& kept, const Rate& now) {
                if (now.perSecond > kept.perSecond) kept = now;
            };
            best(column->figures.scorePost, figures.scorePost);
            best(column->figures.page, figures.page);
            best(column->figures.cloudSave, figures.cloudSave);
        };
        auto runServers = [&](const std::string& name, unsigned count, const std::string& store, bool onDatabase) {
            // PeerProcess can be neither copied nor moved, hence the pointers. If a later start or
            // a scenario throws, destroying the vector stops the servers already running.
            std::vector<std::unique_ptr<PeerProcess>> processes;
            std::vector<std::string> urls;
            std::vector<int> ports;
            Watched watched;
            std::printf("== %s\n", name.c_str());
            for (unsigned i = 0; i < count; ++i) {
                // PeerProcess returns only once its server listens, so the port of an earlier
                // server is taken by the time the next one is chosen.
                const int port = PeerProcess::FreePort();
                processes.push_back(std::make_unique<PeerProcess>(
                    TARNWICK_SERVER_EXE,
                    std::vector<std::string>{"--config", (folder / "bench.json").string(), "--database", store, "--port",
                                             std::to_string(port), "--threads", std::to_string(serverThreads),
                                             "--io-threads", std::to_string(ioThreads), "--durability", durability},
                    folder / ("server" + std::to_string(i) + ".log"), port, coresOf(i)));
                urls.push_back("http://127.0.0.1:" + std::to_string(port));
                ports.push_back(port);
                watched.servers.push_back(processes.back()->pid());
                for (int core : coresOf(i)) watched.serverCores.push_back(core);
                std::printf("   server %u on cores %s\n", i + 1, StatusField(processes.back()->pid(), "Cpus_allowed_list:").c_str());
            }
            // Runs after every server is up, because its threads spread the sign-ups over all the
            // URLs. The tokens are then used on any of the servers, which share one store.
            const auto tokens = SignUp(urls, players);
            if (onDatabase) {
                watched.postmaster = postmaster;
                watched.databaseCores = databasePlace;
            }
            LoadGenerator load(ports, clients, clientThreads);
            keep(name, RunScenarios(load, tokens, duration, watched));
            // The servers have to be gone before the caller drops the database, as PostgreSQL
            // refuses to drop one that still has sessions.
            for (auto& process : processes) process->Stop();
        };
        std::optional<double> pgbench;
        // 256 clients become 64 here, which stays below PostgreSQL's default limit of 100
        // connections.
        const unsigned pgbenchClients = static_cast<unsigned>(std::min<size_t>(clients, 64));
        try {
            for (unsigned round = 1; round <= rounds; ++round) {
                if (rounds > 1) std::printf("-- round %u of %u, load average %s\n", round, rounds, LoadAverage().c_str());
                // A file of its own for each round, so that every round begins with an empty
                // store, as the PostgreSQL runs do with their new database.
                const std::string file = "tarnwick-" + std::to_string(round) + ".db";
                if (!noSqlite) runServers("SQLite x1", 1, "sqlite:" + (folder / file).string(), false);
                for (unsigned count : serverCounts) {
                    const std::string name = "tarnwick_bench_" + std::to_string(count);
                    Admin(admin, "DROP DATABASE IF EXISTS " + name);
                    Admin(admin, "CREATE DATABASE " + name);
                    runServers("PostgreSQL x" + std::to_string(count), count, WithDatabase(database, name), true);
                    Admin(admin, "DROP DATABASE IF EXISTS " + name);
                }
                if (!noPgbench) {
                    auto rate = PgbenchRate(admin, database, pgbenchClients, seconds);
                    if (rate) std::printf("pgbench -N                %8.0f tps\n", *rate);
                    // Keeps the fastest round, by the same rule as the servers' columns.
                    if (rate && (!pgbench || *rate > *pgbench)) pgbench = rate;
                }
            }
        } catch (const std::exception& e) {
            // The folder is not removed on this path, so the logs named in the message can still
            // be read. The summary is left out as well, since it is printed only after all rounds
            // have finished.
            std::cerr << "the run failed: " << e.what() << " (the servers' logs are in " << folder << ")\n";
            return 1;
        }
        PrintSummary(columns, serverCounts);
        if (rounds > 1) std::printf("(the best of %u rounds)\n", rounds);
        if (pgbench)
            std::printf("pgbench -N (simple update), %u clients on the client cores, same cluster: %.0f tps\n",
                        pgbenchClients, *pgbench);
        std::printf("load average %s at the start, %s at the end (%u cores)\n", loadAtStart.c_str(),
                    LoadAverage().c_str(), machineCores);
        std::filesystem::remove_all(folder);
        return 0;
    }

    std::unique_ptr<server::Server> local;
    std::filesystem::path folder;
    if (url.empty()) {
        folder = MakeTempFolder();
        server::ServerConfig config;
        // With port 0 the system picks a free one, so the URL is known only after Start and is
        // read from the server then.
        config.port = 0;
        config.dataFolder = folder;
        config.hashCost = server::PasswordHasher::Cost::Minimum;  // sign-ups are set-up, not measured
        config.threads = serverThreads;
        config.ioThreads = ioThreads;
        config.fullSync = durability == "full";
        config.rateLimits.attemptsPerAddress = 0;  // every bench account signs up from one address
        local = std::make_unique<server::Server>(config);
        local->Start();
        url = local->url();
    }
    // Stands ahead of SignUp, so that no request has gone out when a URL is turned down.
    if (!IsLoopback(url)) {
        std::cerr << "tarnwick-server-bench only drives servers on loopback\n";
        return 2;
    }

    std::printf("tarnwick-server-bench: %s%s, %zu connections on %u client threads, %d s per scenario, %zu players "
                "on the board, durability %s, %u cores, load average %s\n",
                url.c_str(), local ? " (SQLite, in this process)" : "", clients,
                clientThreads, seconds, players, local ? durability.c_str() : "as configured", machineCores,
                loadAtStart.c_str());
    const auto tokens = SignUp({url}, players);
    LoadGenerator load({PortOf(url)}, clients, clientThreads);
    // Watched is empty because a server in this process shares its pid with the load generator,
    // and the pid behind --url is not known. Only the client's own cores are printed, which the
    // workers measure per thread.
    const Figures figures = RunScenarios(load, tokens, duration, Watched{});
    const Rate& scorePost = figures.scorePost;
    const Rate& cloudSave = figures.cloudSave;

    if (!noPeers) {
        std::printf("side by side, measured in this run:\n");
        // From the same helper as the in-process server's data folder, so redis syncs its file in
        // the same temporary area as our SQLite database.
        const std::filesystem::path peerFolder = MakeTempFolder();
        if (auto redis = RedisZadd(peerFolder, clients, seconds)) {
            Ratio("score post", scorePost, ("redis ZADD, fsync always, " + std::to_string(clients) + " cl.").c_str(), *redis);
            Ratio("cloud save write", cloudSave, "the same redis ZADD", *redis);
        }
        if (auto wrk = PeerProcess::Find("wrk")) {
            httplib::Client http(url);
            auto document = http.Get("/permissionData.json");
            auto ours = Wrk(*wrk, url + "/permissionData.json", connections, seconds);
            // nginx gets the very bytes our server answered with, so both send the same document.
            // It is started only when that document was fetched and our own measurement gave
            // figures, as there would be nothing to compare otherwise.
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

    if (local) {
        // The server has to stop before its data folder is removed from under it. The embedded
        // starts are timed last, when it no longer competes for the cores; with --url there is no
        // folder, and they are skipped.
        local->Stop();
        std::filesystem::remove_all(folder);
        TimeEmbeddedStart();
    }
    return 0;
}
