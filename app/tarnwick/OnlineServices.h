#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace server {
class EmbeddedServer;
}

namespace tarnwick {

// What the game talks to, brought up before the first scene: the device services in the
// player's data folder, our server (in-process on 127.0.0.1 unless an address is given),
// the platform service layer pointed at it, and the profile's cloud save. Torn down in the
// reverse order, so no open connection holds the server's stop up. Tearing down is the end of
// the game: the analytics events still waiting are sent first, for at most k_QuitFlushLimit.
class OnlineServices {
public:
    struct Options {
        std::string serverUrl;           // empty: run the server in-process
        std::filesystem::path dataFolder;
        bool offline = false;            // act as if the device had no network
    };

    // Throws std::runtime_error with a message for the player when the services cannot start.
    static std::unique_ptr<OnlineServices> Start(const Options& options);
    // How long quitting may wait for the last analytics events to leave the device.
    static constexpr std::chrono::milliseconds k_QuitFlushLimit{2000};
    ~OnlineServices();

    const std::string& serverUrl() const { return m_ServerUrl; }
    bool isEmbedded() const { return m_Embedded != nullptr; }

private:
    OnlineServices() = default;
    static void FlushAnalytics(std::chrono::milliseconds limit);

    std::unique_ptr<server::EmbeddedServer> m_Embedded;
    std::string m_ServerUrl;
};

}  // namespace tarnwick
