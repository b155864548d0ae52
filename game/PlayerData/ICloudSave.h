#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/async/Task.h"

namespace game {

// The cloud save service as the profile uses it: the signed-in player's own key-value
// storage, values as text. Failures arrive as platform::RequestFailedException (or its
// CloudSaveException).
class ICloudSave {
public:
    virtual ~ICloudSave() = default;

    // Stores every entry of the map; completes once the service confirmed.
    virtual engine::Task<void> SaveAsync(std::map<std::string, std::string> items) = 0;
    // The stored values of those keys; a key with nothing stored is missing from the answer.
    virtual engine::Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) = 0;
    // The player whose storage the requests reach right now (each request takes the session
    // held when it starts); empty when nobody is signed in.
    virtual std::string AccountId() const = 0;
};

}  // namespace game
