#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/async/Task.h"
#include "platform/http/HttpClient.h"
#include "platform/services/ServiceSession.h"

namespace platform {

struct PlatformOptions {
    PlatformOptions() = default;
    PlatformOptions(std::string serverUrl_, std::filesystem::path dataFolder_, HttpClient::Timeouts timeouts_ = {})
        : serverUrl(std::move(serverUrl_)), dataFolder(std::move(dataFolder_)), timeouts(timeouts_) {}

    std::string serverUrl;              // "http://127.0.0.1:PORT" for the embedded server
    std::filesystem::path dataFolder;   // the player's data folder; holds the saved session
    HttpClient::Timeouts timeouts;
};

// The platform service layer. It must be initialised before any call of the
// authentication, cloud save, leaderboard or analytics clients: that points them all at
// the server and restores the session saved by an earlier run. A call made before fails
// with a RequestFailedException that says so.
class PlatformServices {
public:
    // The layer the game uses; tests may make more, one per simulated device.
    static PlatformServices& Instance();

    PlatformServices();
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // Fails with RequestFailedException (code 0) for an unusable address or data folder.
    // Initialising again points the clients at the new server.
    engine::Task<void> InitializeAsync(PlatformOptions options);
    bool isInitialized() const { return m_Http != nullptr; }
    // Closes the connections; the clients need a new initialisation after this.
    void Shutdown();

    // For the clients: sends a request on a worker thread, with the session token when
    // `withSession` and one is held, and resumes on the main thread with the answer.
    engine::Task<HttpResponse> Send(HttpRequest request, bool withSession);

    ServiceSession& Session();
    const std::string& ServerUrl() const;
    const std::filesystem::path& dataFolder() const { return m_Options.dataFolder; }

    static std::int64_t NowMs();

private:
    void RequireInitialized() const;

    PlatformOptions m_Options;
    std::shared_ptr<HttpClient> m_Http;  // shared with requests in flight
    std::unique_ptr<ServiceSession> m_Session;
};

}  // namespace platform
