#pragma once

#include <filesystem>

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
    // Builds every service on `dataFolder`, replacing (and saving) the previous ones.
    static void Configure(const std::filesystem::path& dataFolder);
    // Saves and drops the services; used at exit and between tests.
    static void Shutdown();

    static Application& App();
    static SettingsStore& Settings();
    static SecureStore& Secrets();
    static NetworkReachability& Network();
};

}  // namespace engine
