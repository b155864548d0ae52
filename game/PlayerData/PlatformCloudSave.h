#pragma once

#include "game/PlayerData/ICloudSave.h"

namespace platform {
class CloudSaveService;
}

namespace game {

// The profile's storage at the game server: each value goes up as a JSON string, the way
// the cloud document keeps it, and comes back as that text.
class PlatformCloudSave : public ICloudSave {
public:
    explicit PlatformCloudSave(platform::CloudSaveService& service);

    engine::Task<void> SaveAsync(std::map<std::string, std::string> items) override;
    engine::Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) override;

private:
    platform::CloudSaveService& m_Service;
};

}  // namespace game
