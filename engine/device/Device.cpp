#include "engine/device/Device.h"

#include <memory>
#include <mutex>

#include "engine/log/Log.h"

namespace engine {

namespace {

struct Services {
    explicit Services(const std::filesystem::path& dataFolder)
        : app(dataFolder), settings(app.PersistentDataPath()), secrets(app.PersistentDataPath()) {}

    Application app;
    SettingsStore settings;
    SecureStore secrets;
    NetworkReachability network;
};

// Holds the services; at exit its destruction saves settings still pending.
struct Slot {
    // Saving may log, so the log must outlive the slot: touching it here builds it first.
    Slot() { Log::RemoveSink({}); }

    std::mutex mutex;
    std::unique_ptr<Services> services;
};

Slot& GetSlot() {
    static Slot slot;
    return slot;
}

Services& Current() {
    Slot& slot = GetSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.services) slot.services = std::make_unique<Services>(Application::DefaultDataFolder());
    return *slot.services;
}

}  // namespace

void Device::Configure(const std::filesystem::path& dataFolder) {
    Slot& slot = GetSlot();
    std::lock_guard lock(slot.mutex);
    slot.services.reset();  // the old settings are saved before the new ones load
    slot.services = std::make_unique<Services>(dataFolder);
}

void Device::Shutdown() {
    Slot& slot = GetSlot();
    std::lock_guard lock(slot.mutex);
    slot.services.reset();
}

Application& Device::App() { return Current().app; }
SettingsStore& Device::Settings() { return Current().settings; }
SecureStore& Device::Secrets() { return Current().secrets; }
NetworkReachability& Device::Network() { return Current().network; }

}  // namespace engine
