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

    // Stores every entry of the map; completes once the service confirmed. A key that was
    // loaded through this service is stored only while it still holds what was loaded (or
    // what was saved here since): when another device saved it in between, the save fails
    // with platform::CloudSaveConflictException and nothing is stored.
    virtual engine::Task<void> SaveAsync(std::map<std::string, std::string> items) = 0;
    // Stores every entry of the map whatever is stored (a reset the player asked for).
    virtual engine::Task<void> ReplaceAsync(std::map<std::string, std::string> items) {
        return SaveAsync(std::move(items));
    }
    // The stored values of those keys; a key with nothing stored is missing from the answer.
    virtual engine::Task<std::map<std::string, std::string>> LoadAsync(std::set<std::string> keys) = 0;
    // The player whose storage the requests reach right now (each request takes the session
    // held when it starts); empty when nobody is signed in.
    virtual std::string AccountId() const = 0;
};

}  // namespace game
