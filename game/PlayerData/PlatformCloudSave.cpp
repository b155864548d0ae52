/*
 * Stores and loads text values through the cloud save service, with a version check per key. Loads
 * and confirmed saves feed the version map through Learn, and a conditional Store sends those
 * versions back as the ones it expects. Store and LoadAsync read the account before they suspend,
 * so an answer is filed under the player who asked even if the session changes meanwhile.
 */
#include "game/PlayerData/PlatformCloudSave.h"

#include <algorithm>

#include "platform/services/CloudSaveService.h"
#include "platform/services/PlatformServices.h"

namespace game {

PlatformCloudSave::PlatformCloudSave(platform::CloudSaveService& service, platform::PlatformServices& services)
    : m_Service(service), m_Services(services) {}

std::string PlatformCloudSave::AccountId() const {
    // The initialization test comes first, so the session is not asked for before the layer is
    // ready.
    if (!m_Services.isInitialized() || !m_Services.Session().isSignedIn()) return {};
    return m_Services.Session().playerId();
}

std::map<std::string, std::int64_t>& PlatformCloudSave::VersionsOf(const std::string& account) {
    if (account != m_VersionsAccount) {
        m_Versions.clear();
        m_VersionsAccount = account;
    }
    return m_Versions;
}

void PlatformCloudSave::Learn(const std::string& account, const std::string& key, std::int64_t version) {
    // A key's version only ever goes up, so an answer that arrives late cannot take it back.
    auto& versions = VersionsOf(account);
    auto [known, added] = versions.emplace(key, version);
    if (!added) known->second = std::max(known->second, version);
}

engine::Task<void> PlatformCloudSave::Store(std::map<std::string, std::string> items, bool conditional) {
    const std::string account = AccountId();  // the request goes out under this player's session
    // A key with no known version goes out without an expectation.
    std::map<std::string, std::int64_t> expected;
    if (conditional) {
        const auto& versions = VersionsOf(account);
        for (const auto& [key, text] : items)
            if (auto known = versions.find(key); known != versions.end()) expected.emplace(key, known->second);
    }
    std::map<std::string, nlohmann::json> values;
    for (auto& [key, text] : items) values.emplace(key, nlohmann::json(std::move(text)));
    // If this throws, nothing is learned and the next conditional save expects the same versions
    // as before.
    auto saved = co_await m_Service.SaveAsync(std::move(values), std::move(expected));
    for (const auto& [key, version] : saved) Learn(account, key, version);
}

engine::Task<void> PlatformCloudSave::SaveAsync(std::map<std::string, std::string> items) {
    co_await Store(std::move(items), true);
}

engine::Task<void> PlatformCloudSave::ReplaceAsync(std::map<std::string, std::string> items) {
    // Sends no expected versions, but those in the answer are still learned, so a later SaveAsync
    // builds on them.
    co_await Store(std::move(items), false);
}

engine::Task<std::map<std::string, std::string>> PlatformCloudSave::LoadAsync(std::set<std::string> keys) {
    const std::string account = AccountId();
    auto stored = co_await m_Service.LoadAsync(keys);
    std::map<std::string, std::string> texts;
    for (const auto& key : keys) {
        auto item = stored.find(key);
        // A missing key is recorded as 0, so a later conditional save expects it to be absent
        // still; if 5 was already known, Learn keeps 5.
        Learn(account, key, item == stored.end() ? 0 : item->second.version);
        if (item != stored.end()) texts.emplace(key, item->second.ValueAsString());
    }
    co_return texts;
}

}  // namespace game
