/*
 * Puts push devices and their messages into the storage, hashing each token before it is passed
 * on, so the plain token exists only here and with the device. The class has no state of its own
 * beyond the storage reference.
 */
#include "server/push/PushRegistry.h"

#include "server/security/SessionTokens.h"

namespace server {

std::optional<std::string> PushRegistry::Register(const std::string& token, const std::string& playerId, TimeMs now) {
    if (!token.empty()) {
        if (!m_Storage.BindPushDevice(SessionTokens::Hash(token), playerId, now)) return std::nullopt;
        return token;
    }
    std::string fresh = SessionTokens::NewToken();
    // The idle cutoff and the device cap go along in the same call. The plain token is returned
    // only if the device was added.
    if (!m_Storage.AddPushDevice(SessionTokens::Hash(fresh), playerId, now, now - k_IdleDevice,
                                 static_cast<std::int64_t>(k_MaxDevices)))
        return std::nullopt;
    return fresh;
}

size_t PushRegistry::Send(const std::string& playerId, const std::string& message) {
    return static_cast<size_t>(m_Storage.QueuePushMessage(playerId, message, static_cast<std::int64_t>(k_MaxQueued)));
}

std::optional<std::vector<std::string>> PushRegistry::Take(const std::string& token, TimeMs now) {
    return m_Storage.TakePushMessages(SessionTokens::Hash(token), now);
}

}  // namespace server
