#pragma once

#include <filesystem>
#include <string>

#include "engine/base/Result.h"

namespace game {

// The game's accounts at the ad networks: the primary ad SDK's three ad unit ids and the
// second network's game id, with its test mode. Read from content/ads/client.json.
struct AdsClientConfig {
    std::string bannerId;
    std::string interId;
    std::string rewardedId;
    std::string gameID;
    bool testAds = false;

    static engine::Result<AdsClientConfig> Load(const std::filesystem::path& file);
    static std::filesystem::path DefaultFile();
};

}  // namespace game
