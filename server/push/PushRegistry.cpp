#include "server/push/PushRegistry.h"

#include "server/security/SessionTokens.h"

namespace server {

std::optional<std::string> PushRegistry::Register(const std::string& token, const std::string& playerId) {
    std::lock_guard lock(m_Mutex);
    if (!token.empty()) {
        auto found = m_Devices.find(SessionTokens::Hash(token));
        if (found == m_Devices.end()) return std::nullopt;
        found->second.playerId = playerId;
        return token;
    }
    if (m_Devices.size() >= k_MaxDevices) return std::nullopt;
    std::string fresh = SessionTokens::NewToken();
    m_Devices[SessionTokens::Hash(fresh)] = Device{playerId, {}};
    return fresh;
}

size_t PushRegistry::Send(const std::string& playerId, const std::string& message) {
    std::lock_guard lock(m_Mutex);
    size_t reached = 0;
    for (auto& [hash, device] : m_Devices) {
        if (!playerId.empty() && device.playerId != playerId) continue;
        if (device.queue.size() >= k_MaxQueued) device.queue.pop_front();
        device.queue.push_back(message);
        ++reached;
    }
    return reached;
}

std::optional<std::vector<std::string>> PushRegistry::Take(const std::string& token) {
    std::lock_guard lock(m_Mutex);
    auto found = m_Devices.find(SessionTokens::Hash(token));
    if (found == m_Devices.end()) return std::nullopt;
    std::vector<std::string> taken(found->second.queue.begin(), found->second.queue.end());
    found->second.queue.clear();
    return taken;
}

}  // namespace server
