#pragma once

#include <cstdint>
#include <string>

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "engine/base/Result.h"

namespace platform {

// One house ad as the server hands it out: what it says, its colours, how long it must show
// before it can be closed, how long it runs to the end, and for rewarded ads what the end earns.
struct AdCreative {
    std::string id;
    std::string format;  // "banner", "interstitial" or "rewarded"
    std::string title;
    std::string text;
    glm::vec4 background{0.1f, 0.16f, 0.29f, 1.0f};
    glm::vec4 accent{0.95f, 0.69f, 0.2f, 1.0f};
    std::string action = "Learn more";
    float minimumSeconds = 5.0f;   // the close button appears after this
    float durationSeconds = 15.0f;  // the end (a rewarded ad earns its reward there)
    int rewardAmount = 0;
    std::string rewardType;
    std::int64_t paidValueMicros = 0;
    std::string currencyCode = "USD";
    bool test = false;

    // The creative member of a server answer; fails on anything missing or of the wrong type.
    static engine::Result<AdCreative> FromJson(const nlohmann::json& creative);
    // "#RRGGBB" as an opaque colour.
    static engine::Result<glm::vec4> ParseColour(const std::string& text);
};

}  // namespace platform
