/*
 * Builds a configuration for a throw-away server, lets the test alter it, and has the server
 * started by the time the constructor returns.
 */
#include "TestServer.h"

namespace tarnwick_test {

TestServer::TestServer(const Tweak& tweak) : TestServer(Store::Sqlite, tweak) {}

TestServer::TestServer(Store store, const Tweak& tweak) : m_Offset(std::make_shared<std::atomic<std::int64_t>>(0)) {
    if (store == Store::Postgres) m_Database = std::make_unique<TestDatabase>();
    server::ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.dataFolder = m_Folder.Path() / "server";
    config.hashCost = server::PasswordHasher::Cost::Minimum;
    config.threads = 8;
    config.fullSync = false;
    config.keepAliveSeconds = 1;  // idle connections go soon, so the clients meet reconnects
    config.adminToken = k_AdminToken;
    if (m_Database) config.database = m_Database->url();
    // The clock holds its own share of the offset, so Advance changes the time the running server
    // reads.
    config.clock = [offset = m_Offset] { return server::ServerConfig::SystemNow() + offset->load(); };
    // The tweak comes last and can override any setting above.
    if (tweak) tweak(config);
    m_Server = std::make_unique<server::Server>(std::move(config));
    m_Server->Start();
}

}  // namespace tarnwick_test
