#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/device/Application.h"
#include "engine/device/NetworkReachability.h"
#include "engine/device/SecureStore.h"
#include "engine/device/SettingsStore.h"

namespace engine {

// The process-wide device services. The app calls Configure once at start-up with its data
// folder (`--data-dir`, else Application::DefaultDataFolder()); a service used before that
// configures the default folder. References stay valid until the next Configure or Shutdown.
class Device {
public:
    static Device& Instance();

    // Builds every service on `dataFolder`, replacing (and saving) the previous ones.
    void Configure(const std::filesystem::path& dataFolder);
    // Saves and drops the services; used at exit and between tests.
    void Shutdown();

    Application& App();
    SettingsStore& Settings();
    SecureStore& Secrets();
    NetworkReachability& Network();

private:
    struct Services;

    Device();
    ~Device();  // saves settings still pending
    Services& EnsureServices();  // built on the default folder when nothing configured them

    std::mutex m_Mutex;
    std::unique_ptr<Services> m_Services;
};

}  // namespace engine
