#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// One stored value of the player's cloud save.
struct CloudItem {
    std::string key;
    nlohmann::json value;      // as it was saved
    std::int64_t version = 0;  // goes up by one with every save of the key
    std::string modified;      // time of the last save, ISO 8601 UTC

    // The value as text: a saved string as it is, anything else as compact JSON.
    std::string ValueAsString() const {
        return value.is_string() ? value.get<std::string>() : value.dump();
    }
};

}  // namespace platform
