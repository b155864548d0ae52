#pragma once

#include "server/ServerConfig.h"
#include "server/storage/Storage.h"

namespace server {

// What every area of the API works with.
struct ApiContext {
    const ServerConfig& config;
    Storage& storage;

    TimeMs Now() const { return config.clock(); }
};

}  // namespace server
