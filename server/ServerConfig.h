#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/BoardConfig.h"
#include "server/security/PasswordHasher.h"
#include "server/storage/Records.h"
#include "server/verify/IRunVerifier.h"

namespace server {

// Bounds on what one request may carry; anything over gets a 4xx with a clear message.
struct RequestLimits {
    size_t maxBodyBytes = 1 << 20;
    size_t maxKeyLength = 64;            // cloud save keys
    size_t maxKeysPerRequest = 20;
    std::int64_t maxItemsPerPlayer = 100;
    size_t maxValueBytes = 256 * 1024;   // one cloud save value, as JSON text
    size_t maxMetadataKeys = 8;          // leaderboard entry metadata
    size_t maxMetadataKeyLength = 32;
    size_t maxMetadataValueBytes = 256;
    std::int64_t maxPageSize = 100;
    size_t maxAnalyticsBatch = 100;
    size_t maxAnalyticsEventBytes = 4096;
    size_t maxDocumentBytes = 64 * 1024;
};

// Sign-in throttling. Each address has a bucket of `attemptsPerAddress` sign-in and sign-up
// attempts that refills over `window`; each username has `failuresPerUsername` failures for
// free, then waits before each further attempt, growing from `firstDelay` to `longestDelay`,
// and is forgotten after `window` without attempts.
struct RateLimits {
    int failuresPerUsername = 10;  // 0 turns the per-username delays off
    std::chrono::seconds firstDelay{1};
    std::chrono::seconds longestDelay{5 * 60};
    int attemptsPerAddress = 100;  // 0 turns the per-address limit off
    std::chrono::seconds window{15 * 60};
    // Reverse proxies whose X-Forwarded-For names the client (exact addresses as the
    // connection shows them, such as "127.0.0.1"); empty: the connection's address counts.
    std::vector<std::string> trustedProxies;
    size_t maxTrackedKeys = 100000;  // usernames and addresses remembered by each limit
};

// Analytics ingestion: events a client may send, and how much the event table keeps.
struct AnalyticsSettings {
    // Token buckets in events: this many at once, refilled over `period`. 0 turns one off.
    int eventsPerAddress = 1200;
    int eventsPerPlayer = 600;
    std::chrono::seconds period{60};
    size_t maxBatchBytes = 64 * 1024;  // names and params of one batch together
    // The table drops events older than this, and the oldest events once the names and
    // params it holds pass `maxStoredBytes` (down to 90% of it). 0 keeps them forever.
    int retentionDays = 90;
    std::int64_t maxStoredBytes = 256LL * 1024 * 1024;
    std::chrono::seconds sweepEvery{60};  // the table is also swept at once when it is over size
};

// How the HTTP side holds connections, so that slow or idle clients cannot hold the service.
struct ConnectionLimits {
    std::chrono::seconds headTimeout{10};   // request line and headers, from their first byte
    std::chrono::seconds bodyTimeout{30};   // the body, once the headers are in
    std::chrono::seconds writeTimeout{10};  // an answer to a client that does not read it
    size_t maxConnections = 10000;          // past it the longest idle one closes, or a new one is refused
    size_t maxHeaders = 100;                // header fields of one request
    size_t maxHeadBytes = 16 * 1024;        // request line and headers together
};

// The program that replays run logs (tarnwick-verify): run without a shell, the log on its
// stdin, one JSON answer on its stdout. Empty: no board may verify.
struct VerifierSettings {
    std::vector<std::string> command;  // the program and its arguments
    // Stands in for the program (tests); null: the command runs.
    std::shared_ptr<IRunVerifier> replacement;
    unsigned workers = 4;              // replays at once
    std::chrono::milliseconds timeout{10000};  // a replay still running then is killed and the post refused
    size_t maxLogBytes = 64 * 1024;    // of the decoded log; a longer one is refused at once
};

// Everything the service is told at start: from the built-in defaults, then a JSON config
// file, then the environment, then command-line flags.
struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0 picks a free port
    std::filesystem::path dataFolder = "tarnwick-data";
    // Where the records live: empty for tarnwick.db in the data folder, "sqlite:PATH" for
    // another SQLite file, or a PostgreSQL URI (postgresql://user@host:port/database) for
    // several servers on one database.
    std::string database;
    std::string adminToken;  // empty: the operators' API is closed
    PasswordHasher::Cost hashCost = PasswordHasher::Cost::Interactive;
    // Password hashes run on their own threads, at most this many at once (each takes the
    // cost's memory); sign-ups and sign-ins beyond `hashThreads + hashQueue` get a 503. Each
    // waits for its hash on a worker thread, so both are also held to half of `threads`
    // together, leaving the other half to the rest of the requests.
    unsigned hashThreads = 2;
    unsigned hashQueue = 16;
    std::chrono::seconds sessionLifetime{30 * 24 * 60 * 60};
    unsigned threads = 16;   // worker threads for handlers (storage, password hashes)
    unsigned ioThreads = 2;  // threads that hold the connections
    bool fullSync = true;    // every commit also survives a power cut
    int keepAliveSeconds = 5;  // an idle connection closes after this
    bool requestLog = false;   // one JSON line a request on standard output
    // A listener of its own for Prometheus: /metrics without the admin token, on a port the
    // players' side never reaches. -1: none (the main port still serves /metrics behind the
    // admin token); 0 picks a free port.
    int metricsPort = -1;
    std::string metricsAddress = "127.0.0.1";
    std::vector<BoardConfig> boards = DefaultBoards();
    RequestLimits limits;
    ConnectionLimits connections;
    RateLimits rateLimits;
    AnalyticsSettings analytics;
    VerifierSettings verifier;
    // Served at /permissionData.json until an operator stores another.
    nlohmann::json defaultPermissionDocument = DefaultPermissionDocument();
    // House ads and consent rules (server/ads/AdsCatalog); null: the built-in house ads.
    nlohmann::json ads;
    // The service's clock; tests replace it to move through time.
    std::function<TimeMs()> clock = SystemNow;

    static std::vector<BoardConfig> DefaultBoards();
    static nlohmann::json DefaultPermissionDocument();
    static TimeMs SystemNow();

    // Reads a config file over the current values. Unknown settings are an error, so a
    // typing mistake does not pass silently. Throws std::runtime_error with the reason.
    void LoadFile(const std::filesystem::path& file);
    void Apply(const nlohmann::json& settings);
    // TARNWICK_ADMIN_TOKEN, when set, gives the admin token; TARNWICK_DATABASE the database;
    // TARNWICK_METRICS_PORT and TARNWICK_METRICS_ADDRESS the metrics listener.
    void ApplyEnvironment();

    // The database setting is one of the forms above; throws std::runtime_error if not.
    static void CheckDatabase(const std::string& database);
    static bool IsPostgres(const std::string& database);
    // -1 (none) or a port, 0 for a free one; throws std::runtime_error if not.
    static void CheckMetricsPort(int port);

    const BoardConfig* FindBoard(const std::string& id) const;
};

}  // namespace server
