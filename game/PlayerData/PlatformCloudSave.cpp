#include "game/PlayerData/PlatformCloudSave.h"

#include "platform/services/CloudSaveService.h"
#include "platform/services/PlatformServices.h"

namespace game {

PlatformCloudSave::PlatformCloudSave(platform::CloudSaveService& service, platform::PlatformServices& services)
    : m_Service(service), m_Services(services) {}

std::string PlatformCloudSave::AccountId() const {
    if (!m_Services.isInitialized() || !m_Services.Session().isSignedIn()) return {};
    return m_Services.Session().playerId();
}

engine::Task<void> PlatformCloudSave::SaveAsync(std::map<std::string, std::string> items) {
    std::map<std::string, nlohmann::json> values;
    for (auto& [key, text] : items) values.emplace(key, nlohmann::json(std::move(text)));
    co_await m_Service.SaveAsync(std::move(values));
}

engine::Task<std::map<std::string, std::string>> PlatformCloudSave::LoadAsync(std::set<std::string> keys) {
    auto stored = co_await m_Service.LoadAsync(std::move(keys));
    std::map<std::string, std::string> texts;
    for (const auto& [key, item] : stored) texts.emplace(key, item.ValueAsString());
    co_return texts;
}

}  // namespace game
