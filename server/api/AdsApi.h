#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "server/ads/AdsCatalog.h"
#include "server/api/ApiContext.h"
#include "server/http/Router.h"

namespace server {

class Metrics;

// House ads and consent rules, open to every device:
//   GET /v1/ads/status                                   the ad SDK's start: its adapters
//   GET /v1/ads/units/{unit}/creative                    a creative of an ad unit, or no fill
//   GET /v1/ads/games/{game}                             the second network's start
//   GET /v1/ads/games/{game}/placements/{id}/creative    a creative of a placement, or no fill
//   GET /v1/consent/region?region=DE                     whether ads there need consent first
// and for the operators, behind the admin token:
//   GET  /v1/admin/ads                                   the setup, with requests and fills so far
//   PUT  /v1/admin/ads                                   replace the setup
//   PUT  /v1/admin/ads/units/{unit}/fill                 {fillRate} of one ad unit
//   PUT  /v1/admin/ads/games/{game}/placements/{id}/fill {fillRate} of one placement
// The setup comes from the config file ("ads"; the built-in house ads without one) until an
// operator stores another, which then holds across restarts and for every process sharing
// the storage (each reads it again at most a second after its last look).
// The request and fill counts, and the turn of the creatives, are this process's own: no
// player is promised anything by them (there are no caps, and fills are drawn at random),
// so several servers each count theirs and the metrics add them up.
class AdsApi {
public:
    static constexpr const char* k_DocumentName = "adsSetup";

    // Throws std::runtime_error when the configured setup is broken.
    explicit AdsApi(ApiContext context);

    // Makes the API and hands it to its routes, which keep it for as long as they live; with
    // `metrics`, the counts are also read at each scrape, for as long as the API lives.
    static void Register(Router& http, ApiContext context, Metrics* metrics = nullptr);

private:
    using Clock = std::chrono::steady_clock;
    struct Counts {
        std::int64_t requests = 0;
        std::int64_t fills = 0;
        std::uint64_t next = 0;  // the creative shown next, in rotation
    };

    // By (game, unit or placement); the game is empty for the primary ad SDK's units.
    using CountKey = std::pair<std::string, std::string>;

    void Routes(Router& http, const std::shared_ptr<AdsApi>& self);
    static void Count(Metrics& metrics, const std::weak_ptr<AdsApi>& api);
    void RequireAdmin(const HttpRequest& request) const;
    std::shared_ptr<const AdsCatalog> Current();
    void Creative(const AdUnit* unit, const CountKey& countKey, const HttpRequest& request, HttpResponse& response);
    void Replace(const HttpRequest& request, HttpResponse& response);
    void SetFill(const std::string& game, const std::string& unit, const HttpRequest& request, HttpResponse& response);
    void Store(AdsCatalog catalog);

    ApiContext m_Context;
    std::mutex m_Mutex;
    std::shared_ptr<const AdsCatalog> m_Catalog;
    Clock::time_point m_LoadedAt;
    std::map<CountKey, Counts> m_Counts;
    std::mt19937_64 m_Random{std::random_device{}()};
};

}  // namespace server
