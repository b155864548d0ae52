#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/async/Task.h"
#include "platform/ads/AdCreative.h"
#include "platform/ads/AdError.h"
#include "platform/services/PlatformServices.h"

namespace platform {

// The ad SDKs' side of the game server: GET requests that answer JSON, and creatives.
// Nothing is sent while the device is offline; every failure comes back as an AdError.
class AdServerClient {
public:
    struct JsonAnswer {
        std::optional<nlohmann::json> body;  // the answer's object on success
        AdError error;
    };
    struct CreativeAnswer {
        std::optional<AdCreative> creative;  // none: `error` says why (no fill among others)
        AdError error;
    };

    static engine::Task<JsonAnswer> Get(PlatformServices& services, std::string target);
    // `target` names a creative route; the answer is a creative or no fill.
    static engine::Task<CreativeAnswer> FetchCreative(PlatformServices& services, std::string target);
    // "?test=...&personalized=..." for a creative request.
    static std::string CreativeQuery(bool test, bool personalized);
};

}  // namespace platform
