#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/async/Task.h"
#include "platform/services/CloudItem.h"
#include "platform/services/ServiceClient.h"

namespace platform {

// The signed-in player's own key-value storage at the server. Failures are
// CloudSaveException (refused or failed at the server; CloudSaveConflictException for a
// conditional save that came too late), AuthenticationException (no valid session) or
// RequestFailedException (no answer).
class CloudSaveService : public ServiceClient<CloudSaveService> {
public:
    using ServiceClient::ServiceClient;

    // Saves every key of the map, all or none, once the server confirms. Returns each
    // key's new version. With `expectedVersions` ({key: the version read, 0 when nothing was
    // stored}) the save happens only while those are still the stored versions; otherwise
    // it fails with CloudSaveConflictException and nothing is written.
    engine::Task<std::map<std::string, std::int64_t>> SaveAsync(
        std::map<std::string, nlohmann::json> data, std::map<std::string, std::int64_t> expectedVersions = {});
    // The stored items of these keys; a key without a stored value is missing from the map.
    engine::Task<std::map<std::string, CloudItem>> LoadAsync(std::set<std::string> keys);
};

}  // namespace platform
