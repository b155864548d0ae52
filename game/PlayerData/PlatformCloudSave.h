#pragma once

#include "game/PlayerData/ICloudSave.h"

namespace platform {
class CloudSaveService;
class PlatformServices;
}

namespace game {

// The profile's storage at the game server: each value goes up as a JSON string, the way
// the cloud document keeps it, and comes back as that text.
class PlatformCloudSave : public ICloudSave {
public:
    // `services` is the layer `service` sends through; its session says who is signed in.
    PlatformCloudSave(platform::CloudSaveService& service, platform::PlatformServices& services);

    engine::Task<void> SaveAsync(std::map<std::string, std::string> items) override;
    engine::Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) override;
    std::string AccountId() const override;

private:
    platform::CloudSaveService& m_Service;
    platform::PlatformServices& m_Services;
};

}  // namespace game
