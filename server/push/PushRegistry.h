#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

// The devices that receive push messages and a bounded queue of messages for each, in
// memory: a message waits here until its device comes for it. Registration tokens are kept
// only as hashes. Safe to use from any thread.
class PushRegistry {
public:
    static constexpr size_t k_MaxQueued = 100;  // per device; the oldest goes first
    static constexpr size_t k_MaxDevices = 100000;

    // A new device (empty token) or a known one bound anew; the player may be empty. Returns
    // the device's token, or nothing when the token is unknown or no room is left.
    std::optional<std::string> Register(const std::string& token, const std::string& playerId);

    // Queues a message (JSON text) for every device of the player, or of everyone when
    // playerId is empty; returns how many devices it was queued for.
    size_t Send(const std::string& playerId, const std::string& message);

    // Takes the device's queued messages; nothing when the token is unknown.
    std::optional<std::vector<std::string>> Take(const std::string& token);

private:
    struct Device {
        std::string playerId;
        std::deque<std::string> queue;
    };

    std::mutex m_Mutex;
    std::unordered_map<std::string, Device> m_Devices;  // by the token's hash
};

}  // namespace server
