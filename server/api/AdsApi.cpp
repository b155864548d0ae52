/*
 * Serves house ads, consent rules and the operators' ads setup. A request takes a snapshot of the
 * catalog from Current, finds its unit or placement there, and lets Creative draw whether it is
 * filled and with what. Operators' changes go through Store, which writes to storage and then
 * swaps in a new catalog; a published catalog is never edited. m_Mutex guards the catalog pointer,
 * the load time, the counts and the random generator, and is not held during storage calls.
 */
#include "server/api/AdsApi.h"

#include "engine/log/Log.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"
#include "server/api/Authenticator.h"
#include "server/observe/Metrics.h"
#include "server/api/HttpJson.h"
#include "server/security/SessionTokens.h"
#include "server/storage/Storage.h"

namespace server {

namespace {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

// Bounds both sides: how often a busy process reads the stored setup, and how long it can go on
// serving one that another process has replaced.
constexpr std::chrono::seconds k_ReloadAfter{1};
const std::string k_Any = routes::k_AnySegment;

// Just "true" and "1" count as set; other spellings, such as "TRUE" or "yes", do not.
bool QueryFlag(const HttpRequest& request, const char* key) {
    const std::string value = request.Query(key);
    return value == "true" || value == "1";
}

}  // namespace

AdsApi::AdsApi(ApiContext context) : m_Context(context) {
    const Json& configured = m_Context.config.ads.is_null() ? AdsCatalog::Default() : m_Context.config.ads;
    AdsCatalog catalog;
    // A broken setup in the config stops the construction, and the message is prefixed so the
    // operator knows where to look.
    try {
        catalog = AdsCatalog::Parse(configured);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("the ads setup of the config: ") + e.what());
    }
    m_Catalog = std::make_shared<const AdsCatalog>(std::move(catalog));
    m_LoadedAt = Clock::time_point{};  // the stored setup, if any, is read on first use
}

void AdsApi::Register(Router& http, ApiContext context, Metrics* metrics) {
    // The route handlers that need the API hold shared pointers to it. The metrics get a weak one,
    // so a scrape never keeps the API alive and finds no samples once it is gone.
    auto api = std::make_shared<AdsApi>(context);
    api->Routes(http, api);
    if (metrics) Count(*metrics, api);
}

void AdsApi::Count(Metrics& metrics, const std::weak_ptr<AdsApi>& api) {
    // Counters in the usual form: each server's own since it started, summed by the scraper.
    auto read = [api](bool fills) {
        std::vector<Metrics::Sample> samples;
        auto self = api.lock();
        if (!self) return samples;
        std::lock_guard lock(self->m_Mutex);
        for (const auto& [key, count] : self->m_Counts) {
            const auto& [game, unit] = key;
            // The key {"", "banner"} gets the network "primary" and an empty game; {"g1", "p1"}
            // gets "second" and the game "g1".
            samples.push_back(Metrics::Sample{
                {{"network", game.empty() ? "primary" : "second"}, {"game", game}, {"unit", unit}},
                static_cast<double>(fills ? count.fills : count.requests)});
        }
        return samples;
    };
    metrics.AddCounters("tarnwick_ad_requests_total",
                        "House-ad requests, by network, game (the second network's) and ad unit or placement.",
                        [read] { return read(false); });
    metrics.AddCounters("tarnwick_ad_fills_total", "House-ad requests answered with a creative, labelled as the requests.",
                        [read] { return read(true); });
}

void AdsApi::Routes(Router& http, const std::shared_ptr<AdsApi>& self) {
    // Needs no catalog, lock or storage, so it can be marked as quick work.
    http.Get(routes::k_AdsStatus, HttpJson::Guard([](const HttpRequest&, HttpResponse& response) {
                 HttpJson::Send(response, 200, Json{{fields::k_Adapters, {{"HouseAds", "Ready"}}}});
             }), Router::Work::Quick);
    http.Get(routes::AdUnitCreative(k_Any), HttpJson::Guard([self](const HttpRequest& q, HttpResponse& r) {
                 // Hold this pointer until the answer is sent: `found` points into the catalog,
                 // and an operator may replace m_Catalog in the meantime.
                 auto catalog = self->Current();
                 const std::string& unit = q.pathParams[0];
                 const AdUnit* found = catalog->FindUnit(unit);
                 if (!found) throw ApiError(404, "unknown_ad_unit", "There is no ad unit \"" + unit + "\".");
                 // The counting key is made after the unit is found, so requests for made-up names
                 // add no entries to m_Counts.
                 self->Creative(found, CountKey{"", unit}, q, r);
             }));
    http.Get(routes::AdNetworkGame(k_Any), HttpJson::Guard([self](const HttpRequest& q, HttpResponse& r) {
                 auto catalog = self->Current();
                 const AdGame* game = catalog->FindGame(q.pathParams[0]);
                 if (!game) throw ApiError(404, "unknown_game", "There is no game \"" + q.pathParams[0] + "\" at the ad network.");
                 Json placements = Json::array();
                 for (const AdUnit& placement : game->placements) placements.push_back(placement.id);
                 HttpJson::Send(r, 200, Json{{fields::k_Id, game->id}, {fields::k_Placements, placements},
                                             {fields::k_Test, QueryFlag(q, fields::k_Test)}});
             }));
    http.Get(routes::AdPlacementCreative(k_Any, k_Any), HttpJson::Guard([self](const HttpRequest& q, HttpResponse& r) {
                 auto catalog = self->Current();
                 const std::string& game = q.pathParams[0];
                 const std::string& placement = q.pathParams[1];
                 // Checked on its own so that an unknown game and an unknown placement give
                 // different errors.
                 if (!catalog->FindGame(game))
                     throw ApiError(404, "unknown_game", "There is no game \"" + game + "\" at the ad network.");
                 const AdUnit* found = catalog->FindPlacement(game, placement);
                 if (!found)
                     throw ApiError(404, "unknown_placement", "There is no placement \"" + placement + "\" for this game.");
                 self->Creative(found, CountKey{game, placement}, q, r);
             }));
    http.Get(routes::k_ConsentRegion, HttpJson::Guard([self](const HttpRequest& q, HttpResponse& r) {
                 const std::string region = q.Query(fields::k_Region);
                 // The region is sent back in the answer, so its length is bounded. An empty one
                 // passes and is left to the catalog's rules.
                 if (region.size() > 8) throw ApiError(400, "invalid_region", "A region is a code such as \"DE\".");
                 HttpJson::Send(r, 200, Json{{fields::k_Region, region},
                                             {fields::k_ConsentRequired, self->Current()->ConsentRequired(region)}});
             }));

    http.Get(routes::k_AdminAds, HttpJson::Guard([self](const HttpRequest& q, HttpResponse& r) {
                 self->RequireAdmin(q);
                 Json answer = self->Current()->ToJson();
                 Json counts = Json::object();
                 {
                     std::lock_guard lock(self->m_Mutex);
                     for (const auto& [key, count] : self->m_Counts) {
                         const auto& [game, unit] = key;
                         // The prefixes keep the two kinds apart: the unit "a" becomes "unit/a",
                         // and the placement "a" of the game "g" becomes "game/g/a".
                         counts[game.empty() ? "unit/" + unit : "game/" + game + "/" + unit] =
                             Json{{"requests", count.requests}, {"fills", count.fills}};
                     }
                 }
                 answer["counts"] = std::move(counts);
                 HttpJson::Send(r, 200, answer);
             }));
    http.Put(routes::k_AdminAds, HttpJson::Guard([self](const HttpRequest& q, HttpResponse& r) { self->Replace(q, r); }));
    http.Put(routes::AdminAdUnitFill(k_Any), HttpJson::Guard([self](const HttpRequest& q, HttpResponse& r) {
                 // The empty game selects the primary units, as it does in CountKey.
                 self->SetFill("", q.pathParams[0], q, r);
             }));
    http.Put(routes::AdminAdPlacementFill(k_Any, k_Any), HttpJson::Guard([self](const HttpRequest& q, HttpResponse& r) {
                 self->SetFill(q.pathParams[0], q.pathParams[1], q, r);
             }));
}

void AdsApi::RequireAdmin(const HttpRequest& request) const { Authenticator(m_Context).RequireAdmin(request); }

// Returns the catalog to use for one request, after looking in storage if the last look is at
// least a second old. After a look at 0.0 s, a call at 0.4 s gets the one in hand and a call at
// 1.0 s looks again.
std::shared_ptr<const AdsCatalog> AdsApi::Current() {
    {
        std::lock_guard lock(m_Mutex);
        if (Clock::now() - m_LoadedAt < k_ReloadAfter) return m_Catalog;
        // Set before the read, not after it: other requests then carry on with the catalog in hand
        // while this one waits for storage. It also means that a failing storage is tried about
        // once a second, not on each request.
        m_LoadedAt = Clock::now();
    }
    // Another process may have stored a new setup; a broken one (never stored by this API)
    // leaves the one in hand.
    std::optional<std::string> stored;
    try {
        stored = m_Context.storage.LoadDocument(k_DocumentName);
    } catch (const StorageError& e) {
        engine::Log::Warning(std::string("Ads setup not reloaded: ") + e.what());
    }
    std::lock_guard lock(m_Mutex);
    // With nothing stored, or after a failed read, the present catalog stays.
    if (stored) {
        try {
            // The parse finishes before the assignment, so an exception leaves m_Catalog
            // untouched.
            m_Catalog = std::make_shared<const AdsCatalog>(AdsCatalog::Parse(Json::parse(*stored)));
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("The stored ads setup is unusable, keeping the one in hand: ") + e.what());
        }
    }
    return m_Catalog;
}

// `unit` must belong to a catalog the caller still holds. No fill is an ordinary 200 answer with
// "filled" false, not an error.
void AdsApi::Creative(const AdUnit* unit, const CountKey& countKey, const HttpRequest& request,
                      HttpResponse& response) {
    bool filled = false;
    Json creative;
    {
        // One lock covers the count, the draw and the turn, as the generator can't be used by two
        // threads at once.
        std::lock_guard lock(m_Mutex);
        Counts& counts = m_Counts[countKey];
        ++counts.requests;
        // The draw lies in [0, 1), so a rate of 0.25 fills about one request in four. Rates of 0
        // and 1 are settled without a draw.
        filled = unit->fillRate >= 1.0 ||
                 (unit->fillRate > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(m_Random) < unit->fillRate);
        if (filled) {
            ++counts.fills;
            // The turn moves on with fills alone: three creatives come as 0, 1, 2, 0. It is kept
            // when the setup changes, and the remainder fits it to a list of another length. The
            // list must not be empty. `creative` is a copy, so the test changes below don't reach
            // the catalog.
            creative = unit->creatives[counts.next++ % unit->creatives.size()];
        }
    }
    if (!filled) {
        HttpJson::Send(response, 200, Json{{fields::k_Filled, false}});
        return;
    }
    if (QueryFlag(request, fields::k_Test)) {
        // Test ads earn nothing.
        creative[fields::k_Test] = true;
        creative[fields::k_Paid][fields::k_ValueMicros] = 0;
    }
    HttpJson::Send(response, 200, Json{{fields::k_Filled, true}, {fields::k_Creative, std::move(creative)}});
}

// Saves first, so if storage throws, this process keeps serving the old setup. The text is made
// before the catalog is moved away. The new load time spares the next request a read of what was
// just written.
void AdsApi::Store(AdsCatalog catalog) {
    const std::string text = catalog.ToJson().dump();
    m_Context.storage.SaveDocument(k_DocumentName, text, m_Context.Now());
    std::lock_guard lock(m_Mutex);
    m_Catalog = std::make_shared<const AdsCatalog>(std::move(catalog));
    m_LoadedAt = Clock::now();
}

void AdsApi::Replace(const HttpRequest& request, HttpResponse& response) {
    RequireAdmin(request);
    Json body = HttpJson::ParseObject(request);
    AdsCatalog catalog;
    try {
        // Parsed in full before Store is called, so a setup with a mistake changes nothing, and
        // the parser's reason goes back to the operator.
        catalog = AdsCatalog::Parse(body);
    } catch (const std::runtime_error& e) {
        throw ApiError(400, "invalid_ads_setup", std::string("The ads setup was not stored: ") + e.what() + ".");
    }
    Store(std::move(catalog));
    engine::Log::Info("Ads setup replaced by an operator");
    HttpJson::Send(response, 200, Json{{"stored", true}});
}

void AdsApi::SetFill(const std::string& game, const std::string& unit, const HttpRequest& request,
                     HttpResponse& response) {
    RequireAdmin(request);
    Json body = HttpJson::ParseObject(request);
    const Json& rate = HttpJson::RequireMember(body, fields::k_FillRate);
    // The type is tested first, because get<double> throws for a value such as a string.
    if (!rate.is_number() || !(rate.get<double>() >= 0.0 && rate.get<double>() <= 1.0))
        throw ApiError(400, "invalid_fill_rate", "\"fillRate\" is a number from 0 (no fill) to 1 (always filled).");
    // Works on a copy, since other requests may be reading the shared catalog. If the unit isn't
    // found, the copy is dropped and nothing is stored; otherwise the whole setup is saved with
    // the new rate.
    AdsCatalog catalog = *Current();
    if (!catalog.SetFillRate(game, unit, rate.get<double>()))
        throw ApiError(404, game.empty() ? "unknown_ad_unit" : "unknown_placement",
                       "There is no ad unit or placement \"" + unit + "\".");
    Store(std::move(catalog));
    HttpJson::Send(response, 200, Json{{fields::k_Id, unit}, {fields::k_FillRate, rate.get<double>()}});
}

}  // namespace server
