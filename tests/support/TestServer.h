#pragma once

// A real tarnwick-server on loopback for tests: its own temporary data folder, a cheap
// password hash, a clock the test can move forward, and the operators' API open.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "RawApi.h"
#include "TempFolder.h"
#include "TestDatabase.h"
#include "server/Server.h"

namespace tarnwick_test {

constexpr const char* k_AdminToken = "test-admin-token-7c1e";

class TestServer {
public:
    using Tweak = std::function<void(server::ServerConfig&)>;

    explicit TestServer(const Tweak& tweak = {});
    // Over the given store: PostgreSQL gets a fresh schema on the test cluster.
    explicit TestServer(Store store, const Tweak& tweak = {});

    std::string url() const { return m_Server->url(); }
    int port() const { return m_Server->port(); }
    server::Server& Get() { return *m_Server; }
    const std::filesystem::path& Folder() const { return m_Folder.Path(); }
    std::filesystem::path DatabaseFile() const { return m_Folder.Path() / "server" / "tarnwick.db"; }
    // The PostgreSQL schema behind the server; null over SQLite.
    const TestDatabase* database() const { return m_Database.get(); }
    // Moves the server's clock forward.
    void Advance(std::chrono::milliseconds by) { *m_Offset += by.count(); }
    std::int64_t Now() const { return server::ServerConfig::SystemNow() + m_Offset->load(); }

private:
    TempFolder m_Folder;
    std::shared_ptr<std::atomic<std::int64_t>> m_Offset;
    std::unique_ptr<TestDatabase> m_Database;  // outlives the server that uses it
    std::unique_ptr<server::Server> m_Server;
};

}  // namespace tarnwick_test
