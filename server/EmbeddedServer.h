#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "server/Server.h"

namespace server {

// The service inside the game's own process, for play without a hosted server: it listens
// on 127.0.0.1 on a free port and keeps its database in the player's data folder. The game
// still talks to it over HTTP, through the same clients as with a hosted server.
class EmbeddedServer {
public:
    // Starts at once; throws std::runtime_error when it cannot.
    static std::unique_ptr<EmbeddedServer> Start(const std::filesystem::path& playerDataFolder);
    static std::unique_ptr<EmbeddedServer> Start(ServerConfig config);

    ~EmbeddedServer();

    std::string url() const { return m_Server.url(); }
    int port() const { return m_Server.port(); }
    void Stop() { m_Server.Stop(); }

    // The settings an embedded server starts with for this data folder.
    static ServerConfig DefaultConfig(const std::filesystem::path& playerDataFolder);

private:
    explicit EmbeddedServer(ServerConfig config) : m_Server(std::move(config)) {}

    Server m_Server;
};

}  // namespace server
