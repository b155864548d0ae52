/*
 * Reads the ad accounts from a JSON file into an AdsClientConfig, turning an unreadable file, bad
 * JSON or a bad field into a Failure that names the file.
 */
#include "game/Ads/AdsClientConfig.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace game {

engine::Result<AdsClientConfig> AdsClientConfig::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return engine::Failure("cannot read " + file.string());
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next check.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return engine::Failure(file.string() + " is not a JSON object");
    AdsClientConfig config;
    try {
        config.bannerId = json.at("bannerId").get<std::string>();
        config.interId = json.at("interId").get<std::string>();
        config.rewardedId = json.at("rewardedId").get<std::string>();
        config.gameID = json.at("gameID").get<std::string>();
        // May be missing, unlike the four ids, but a value that is not a boolean still throws.
        config.testAds = json.value("testAds", false);
    } catch (const nlohmann::json::exception& e) {
        return engine::Failure(file.string() + ": " + e.what());
    }
    return config;
}

std::filesystem::path AdsClientConfig::DefaultFile() {
    return std::filesystem::path(TARNWICK_CONTENT_DIR) / "ads" / "client.json";
}

}  // namespace game
