#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/BoardConfig.h"
#include "server/security/PasswordHasher.h"
#include "server/storage/Records.h"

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

// Sign-in throttling over a sliding window.
struct RateLimits {
    int failuresPerUsername = 10;  // failed sign-ins before the username is paused
    int attemptsPerAddress = 100;  // sign-in and sign-up attempts from one address
    std::chrono::seconds window{15 * 60};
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

// Everything the service is told at start: from the built-in defaults, then a JSON config
// file, then the environment, then command-line flags.
struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0 picks a free port
    std::filesystem::path dataFolder = "tarnwick-data";
    std::string adminToken;  // empty: the operators' API is closed
    PasswordHasher::Cost hashCost = PasswordHasher::Cost::Interactive;
    std::chrono::seconds sessionLifetime{30 * 24 * 60 * 60};
    unsigned threads = 16;   // worker threads for handlers (storage, password hashes)
    unsigned ioThreads = 2;  // threads that hold the connections
    bool fullSync = true;    // every commit also survives a power cut
    int keepAliveSeconds = 5;  // an idle connection closes after this
    std::vector<BoardConfig> boards = DefaultBoards();
    RequestLimits limits;
    ConnectionLimits connections;
    RateLimits rateLimits;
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
    // TARNWICK_ADMIN_TOKEN, when set, gives the admin token.
    void ApplyEnvironment();

    const BoardConfig* FindBoard(const std::string& id) const;
};

}  // namespace server
