/*
 * Takes batches of device events over HTTP, checks them and stores them. Ingest first turns the
 * whole batch into records, then asks the gate to admit it, then appends it with one storage call
 * and passes the result to the retention. A check that fails throws before the append, so a
 * refused batch leaves nothing stored, and HttpJson::Guard turns the throw into a JSON error.
 */
#include "server/api/AnalyticsApi.h"

#include <algorithm>

#include "protocol/Fields.h"
#include "protocol/Routes.h"
#include "server/api/HttpJson.h"
#include "server/security/ClientAddress.h"

namespace server {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

AnalyticsApi::AnalyticsApi(ApiContext context)
    : m_Context(context),
      m_Auth(context),
      m_Gate(context.config.analytics, context.config.rateLimits.maxTrackedKeys),
      m_Retention(context) {
    // Copies of the context refer to the same config and storage, so both must outlive this
    // object. The gate is handed a shared storage here, before Register can let a request in.
    if (context.storage.isShared()) m_Gate.ShareThrough(context.storage);
}

void AnalyticsApi::Register(Router& http) {
    http.Post(routes::k_AnalyticsEvents, HttpJson::Guard([this](const auto& q, auto& r) { Ingest(q, r); }));
}

void AnalyticsApi::Ingest(const HttpRequest& request, HttpResponse& response) {
    std::optional<Authenticator::Caller> caller;
    try {
        // Only ApiError is swallowed: a StorageError from the session lookup still reaches Guard
        // and becomes a 503.
        caller = m_Auth.Optional(request);
    } catch (const ApiError&) {
        // An ended session does not lose a device's events: they count without a player.
    }
    const auto& limits = m_Context.config.limits;
    Json body = HttpJson::ParseObject(request);
    const Json& events = HttpJson::RequireMember(body, fields::k_Events);
    if (!events.is_array() || events.empty() || events.size() > limits.maxAnalyticsBatch)
        throw ApiError(400, "invalid_batch",
                       "The field \"events\" must be a list of 1 to " + std::to_string(limits.maxAnalyticsBatch) +
                           " events.");
    const TimeMs now = m_Context.Now();
    std::vector<AnalyticsEventRecord> records;
    records.reserve(events.size());
    for (const auto& event : events) {
        if (!event.is_object()) throw ApiError(400, "invalid_event", "Each event must be an object.");
        std::string name = HttpJson::RequireString(event, fields::k_EventName);
        bool nameFine = !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (!nameFine)
            throw ApiError(400, "invalid_event", "Event names have 1 to 64 letters, digits or underscores.");
        // Absent params become {}, but an explicit null stays null and is refused by the next
        // check.
        Json params = event.value(fields::k_Params, Json::object());
        if (!params.is_object()) throw ApiError(400, "invalid_event", "The params of \"" + name + "\" must be an object.");
        std::string paramsJson = params.dump();
        if (paramsJson.size() > limits.maxAnalyticsEventBytes)
            throw ApiError(413, "event_too_large",
                           "The params of \"" + name + "\" are larger than " +
                               std::to_string(limits.maxAnalyticsEventBytes) + " bytes.");
        // An event without a time gets the batch's arrival time as its client time.
        TimeMs time = now;
        if (event.contains(fields::k_Time)) {
            if (!event.at(fields::k_Time).is_number_integer())
                throw ApiError(400, "invalid_event", "An event's time is whole milliseconds since 1970.");
            time = event.at(fields::k_Time).get<TimeMs>();
        }
        AnalyticsEventRecord record;
        if (caller) record.playerId = caller->playerId;
        record.name = std::move(name);
        record.paramsJson = std::move(paramsJson);
        record.clientTime = time;
        record.receivedAt = now;
        records.push_back(std::move(record));
    }
    // An event's size is its name plus its serialised params: "level_up" with {"level":3} adds 8 +
    // 11 = 19 bytes.
    size_t batchBytes = 0;
    for (const auto& record : records) batchBytes += record.name.size() + record.paramsJson.size();
    // Without a caller the player id passed is empty, which leaves the address to tell senders
    // apart.
    m_Gate.Admit(ClientAddress::Of(request, m_Context.config.rateLimits.trustedProxies),
                 caller ? caller->playerId : std::string(), records.size(), batchBytes, now);
    m_Retention.Appended(m_Context.storage.AppendAnalyticsEvents(records));
    HttpJson::Send(response, 202, Json{{fields::k_Accepted, records.size()}});
}

}  // namespace server
