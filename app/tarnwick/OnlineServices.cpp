/*
 * Brings up process-wide services in dependency order and takes them down when the owning object
 * is destroyed. Start configures the device, settles on a server address, initialises the platform
 * services against it and last gives the profile a cloud save built on them. The destructor sends
 * queued analytics first, while the platform services and the server are still up. The object
 * itself owns just the embedded server and the address; the rest is reached through shared
 * singletons.
 */
#include "app/tarnwick/OnlineServices.h"

#include <chrono>
#include <stdexcept>

#include "engine/async/Task.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/CloudSaveService.h"
#include "platform/push/PushMessaging.h"
#include "platform/services/PlatformServices.h"
#include "server/EmbeddedServer.h"

namespace tarnwick {

// A throw after the object is made runs its destructor through the unique_ptr, so teardown has to
// cope with a half-started state.
std::unique_ptr<OnlineServices> OnlineServices::Start(const Options& options) {
    std::unique_ptr<OnlineServices> services(new OnlineServices());
    engine::Device::Instance().Configure(options.dataFolder);

    if (options.serverUrl.empty()) {
        try {
            services->m_Embedded = server::EmbeddedServer::Start(options.dataFolder);
        } catch (const std::exception& error) {
            throw std::runtime_error(std::string("the game's server could not start: ") + error.what());
        }
        services->m_ServerUrl = services->m_Embedded->url();
        engine::Log::Info("Server running in-process at " + services->m_ServerUrl);
    } else {
        services->m_ServerUrl = options.serverUrl;
    }

    // The in-process server is always within reach; --offline plays the device without one.
    auto& network = engine::Device::Instance().Network();
    // Offline is tested first, so it wins even over an in-process server. With a given address and
    // no offline flag, no override is set here.
    if (options.offline)
        network.SetOverride(false);
    else if (services->isEmbedded())
        network.SetOverride(true);

    auto initialise = platform::PlatformServices::Instance().InitializeAsync({services->m_ServerUrl, options.dataFolder});
    try {
        // Blocks the caller for at most ten seconds.
        engine::WaitFor(initialise, std::chrono::seconds(10));
    } catch (const std::exception& error) {
        throw std::runtime_error("the online services could not start: " + std::string(error.what()));
    }
    game::PlayerData::UseCloudSave(
        std::make_shared<game::PlatformCloudSave>(platform::CloudSaveService::Instance(),
                                                  platform::PlatformServices::Instance()));
    return services;
}

void OnlineServices::FlushAnalytics(std::chrono::milliseconds limit) {
    auto& analytics = platform::AnalyticsService::Instance();
    // Returning here spares a quit with nothing queued, or a failed start, the wait.
    if (analytics.pendingCount() == 0 || !platform::PlatformServices::Instance().isInitialized()) return;
    try {
        // Called from a destructor, which is noexcept: an exception escaping from here would
        // terminate the process.
        engine::WaitFor(analytics.FlushAsync(), limit);
    } catch (const std::exception& error) {
        // Out of reach or too slow: the game must still close.
        engine::Log::Warning(std::string("Analytics events not sent before quitting: ") + error.what());
    }
}

OnlineServices::~OnlineServices() {
    // The end of the session (the end-of-session event included) leaves the device now or never.
    FlushAnalytics(k_QuitFlushLimit);
    // The push wait in flight is cancelled, not waited out.
    platform::PushMessaging::Instance().Shutdown();
    platform::PlatformServices::Instance().Shutdown();
    // Null when an address was given or the embedded server failed to start.
    if (m_Embedded) m_Embedded->Stop();
    m_Embedded.reset();
    engine::Device::Instance().Shutdown();
}

}  // namespace tarnwick
