#include "engine/device/Device.h"

#include "engine/log/Log.h"

namespace engine {

struct Device::Services {
    explicit Services(const std::filesystem::path& dataFolder)
        : app(dataFolder), settings(app.PersistentDataPath()), secrets(app.PersistentDataPath()) {}

    Application app;
    SettingsStore settings;
    SecureStore secrets;
    NetworkReachability network;
};

Device& Device::Instance() {
    static Device device;
    return device;
}

// Saving may log, so the log must outlive the device: touching it here builds it first.
Device::Device() { Log::RemoveSink({}); }

Device::~Device() = default;

Device::Services& Device::EnsureServices() {
    std::lock_guard lock(m_Mutex);
    if (!m_Services) m_Services = std::make_unique<Services>(Application::DefaultDataFolder());
    return *m_Services;
}

void Device::Configure(const std::filesystem::path& dataFolder) {
    std::lock_guard lock(m_Mutex);
    m_Services.reset();  // the old settings are saved before the new ones load
    m_Services = std::make_unique<Services>(dataFolder);
}

void Device::Shutdown() {
    std::lock_guard lock(m_Mutex);
    m_Services.reset();
}

Application& Device::App() { return EnsureServices().app; }
SettingsStore& Device::Settings() { return EnsureServices().settings; }
SecureStore& Device::Secrets() { return EnsureServices().secrets; }
NetworkReachability& Device::Network() { return EnsureServices().network; }

}  // namespace engine
