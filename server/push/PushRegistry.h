#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/Storage.h"

namespace server {

// The devices that receive push messages and a bounded queue of messages for each, kept in
// the storage: a message waits there until its device comes for it, at whichever server.
// Registration tokens are kept only as hashes. Safe to use from any thread.
class PushRegistry {
public:
    static constexpr size_t k_MaxQueued = 100;  // per device; the oldest goes first
    static constexpr size_t k_MaxDevices = 100000;
    // A device that has not polled for this long is forgotten when room is needed; it
    // registers anew when it comes back.
    static constexpr TimeMs k_IdleDevice = 30LL * 24 * 60 * 60 * 1000;

    explicit PushRegistry(Storage& storage) : m_Storage(storage) {}

    // A new device (empty token) or a known one bound anew; the player may be empty. Returns
    // the device's token, or nothing when the token is unknown or no room is left.
    std::optional<std::string> Register(const std::string& token, const std::string& playerId, TimeMs now);

    // Queues a message (JSON text) for every device of the player, or of everyone when
    // playerId is empty; returns how many devices it was queued for.
    size_t Send(const std::string& playerId, const std::string& message);

    // Takes the device's queued messages; nothing when the token is unknown.
    std::optional<std::vector<std::string>> Take(const std::string& token, TimeMs now);

private:
    Storage& m_Storage;
};

}  // namespace server
