#pragma once

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/async/Task.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/AuthenticationService.h"
#include "platform/services/CloudSaveService.h"
#include "platform/services/PlatformServices.h"
#include "server/EmbeddedServer.h"

// A folder of its own for each test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device random;
        m_Path = std::filesystem::temp_directory_path() / ("tarnwick-game-core-" + std::to_string(random()));
        std::filesystem::create_directories(m_Path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::filesystem::path& path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// The game server on 127.0.0.1 with its database in `folder`; the operators' API is open
// with `adminToken` when one is given.
inline std::unique_ptr<server::EmbeddedServer> StartLoopbackServer(const std::filesystem::path& folder,
                                                                   const std::string& adminToken = {}) {
    server::ServerConfig config = server::EmbeddedServer::DefaultConfig(folder);
    config.adminToken = adminToken;
    config.hashCost = server::PasswordHasher::Cost::Minimum;  // tests only: cheap hashes
    config.fullSync = false;
    return server::EmbeddedServer::Start(std::move(config));
}

// One phone: the platform services with their own data folder, pointed at a server.
struct Device {
    platform::PlatformServices services;
    platform::AuthenticationService auth{services};
    platform::CloudSaveService cloud{services};
    platform::AnalyticsService analytics{services};

    Device(const std::string& serverUrl, const std::filesystem::path& folder) {
        platform::PlatformOptions options;
        options.serverUrl = serverUrl;
        options.dataFolder = folder;
        options.timeouts.connect = std::chrono::milliseconds(2000);
        options.timeouts.read = std::chrono::milliseconds(5000);
        options.timeouts.write = std::chrono::milliseconds(5000);
        engine::WaitFor(services.InitializeAsync(std::move(options)));
    }

    std::string Stored(const std::string& key) {
        auto items = engine::WaitFor(cloud.LoadAsync({key}));
        auto item = items.find(key);
        return item == items.end() ? std::string() : item->second.ValueAsString();
    }
};
