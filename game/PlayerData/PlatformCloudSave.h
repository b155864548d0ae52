#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "game/PlayerData/ICloudSave.h"

namespace platform {
class CloudSaveService;
class PlatformServices;
}

namespace game {

// The profile's storage at the game server: each value goes up as a JSON string, the way
// the cloud document keeps it, and comes back as that text. It remembers the version of
// each key it loaded or saved for the signed-in player, and saves over that version only,
// so that a device that loaded an older profile cannot overwrite a newer one.
class PlatformCloudSave : public ICloudSave {
public:
    // `services` is the layer `service` sends through; its session says who is signed in.
    PlatformCloudSave(platform::CloudSaveService& service, platform::PlatformServices& services);

    engine::Task<void> SaveAsync(std::map<std::string, std::string> items) override;
    engine::Task<void> ReplaceAsync(std::map<std::string, std::string> items) override;
    engine::Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) override;
    std::string AccountId() const override;

private:
    engine::Task<void> Store(std::map<std::string, std::string> items, bool conditional);
    // The versions known for `account`; those of another player are forgotten first.
    std::map<std::string, std::int64_t>& VersionsOf(const std::string& account);
    void Learn(const std::string& account, const std::string& key, std::int64_t version);

    platform::CloudSaveService& m_Service;
    platform::PlatformServices& m_Services;
    std::string m_VersionsAccount;                  // the player m_Versions belong to
    std::map<std::string, std::int64_t> m_Versions;  // by key; 0: nothing was stored
};

}  // namespace game
