#include "server/EmbeddedServer.h"

namespace server {

ServerConfig EmbeddedServer::DefaultConfig(const std::filesystem::path& playerDataFolder) {
    ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.dataFolder = playerDataFolder / "server";
    config.threads = 4;    // one player: a few requests at a time at most
    config.ioThreads = 1;
    config.keepAliveSeconds = 2;
    config.ApplyEnvironment();
    // The game's own server keeps its records beside the player's, and opens no listener
    // for a scraper, whatever the shell says.
    config.database.clear();
    config.metricsPort = -1;
    return config;
}

std::unique_ptr<EmbeddedServer> EmbeddedServer::Start(const std::filesystem::path& playerDataFolder) {
    return Start(DefaultConfig(playerDataFolder));
}

std::unique_ptr<EmbeddedServer> EmbeddedServer::Start(ServerConfig config) {
    config.host = "127.0.0.1";  // never reachable from other machines
    std::unique_ptr<EmbeddedServer> embedded(new EmbeddedServer(std::move(config)));
    embedded->m_Server.Start();
    return embedded;
}

EmbeddedServer::~EmbeddedServer() { m_Server.Stop(); }

}  // namespace server
