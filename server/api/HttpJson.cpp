/*
 * Reads and checks request JSON, writes JSON answers and turns exceptions into error answers.
 * Handlers wrapped by Guard call the checking methods freely: these throw ApiError, and Guard
 * sends its status, code and message. Parsing goes through JsonLimits, so nesting is bounded
 * before a handler sees the body.
 */
#include "server/api/HttpJson.h"

#include <chrono>
#include <cstdio>

#include "engine/log/Log.h"
#include "protocol/Fields.h"
#include "server/api/JsonLimits.h"
#include "server/storage/Storage.h"

namespace server {

using Json = nlohmann::json;

namespace {

template <class J>
J RequireObject(J body) {
    if (!body.is_object()) throw ApiError(400, "invalid_request", "The request body must be a JSON object.");
    return body;
}

}  // namespace

Json HttpJson::ParseObject(const HttpRequest& request) { return RequireObject(JsonLimits::Parse(request.body)); }

nlohmann::ordered_json HttpJson::ParseOrderedObject(const HttpRequest& request) {
    return RequireObject(JsonLimits::ParseOrdered(request.body));
}

// The result points into body, so body must outlive it. A body that is not an object also ends
// here as a missing field, since find then returns end.
const Json& HttpJson::RequireMember(const Json& body, const char* key) {
    auto found = body.find(key);
    if (found == body.end()) throw ApiError(400, "invalid_request", std::string("The field \"") + key + "\" is missing.");
    return *found;
}

std::string HttpJson::RequireString(const Json& body, const char* key) {
    const Json& value = RequireMember(body, key);
    if (!value.is_string())
        throw ApiError(400, "invalid_request", std::string("The field \"") + key + "\" must be a string.");
    return value.get<std::string>();
}

std::int64_t HttpJson::QueryInt(const HttpRequest& request, const char* key, std::int64_t fallback) {
    if (!request.HasQuery(key)) return fallback;
    std::string text = request.Query(key);
    std::int64_t value = 0;
    size_t used = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The whole text must be used: "12abc" stops after 2 of 5 characters and is refused. Text
    // without a number, or with one too large, throws above and leaves used at 0. Empty text needs
    // its own test because there 0 equals its size.
    if (text.empty() || used != text.size())
        throw ApiError(400, "invalid_request", std::string("The parameter \"") + key + "\" must be a whole number.");
    return value;
}

void HttpJson::Send(HttpResponse& response, int status, const Json& body) {
    response.status = status;
    // Invalid UTF-8 is replaced instead of throwing. Error messages can quote request text, such
    // as a board's name from the path, and Guard calls this from its catch blocks, where a new
    // exception would escape.
    response.SetContent(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void HttpJson::SendOrdered(HttpResponse& response, int status, const nlohmann::ordered_json& body) {
    response.status = status;
    response.SetContent(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                         "application/json");
}

void HttpJson::SendError(HttpResponse& response, int status, const std::string& code, const std::string& message) {
    Send(response, status, Json{{protocol::fields::k_Code, code}, {protocol::fields::k_Message, message}});
}

// The order of the catches matters: ApiError is itself a std::exception, so the general case must
// stay last. Storage and unexpected failures are logged in detail, while the client gets only a
// general message.
Router::Handler HttpJson::Guard(std::function<void(const HttpRequest&, HttpResponse&)> handler) {
    return [handler = std::move(handler)](const HttpRequest& request, HttpResponse& response) {
        try {
            handler(request, response);
        } catch (const ApiError& e) {
            SendError(response, e.status(), e.code(), e.what());
        } catch (const nlohmann::json::exception&) {
            // A member of the wrong type deep inside a body.
            SendError(response, 400, "invalid_request", "The request body has a field of the wrong type.");
        } catch (const StorageError& e) {
            engine::Log::Error(std::string("Storage failure on ") + request.method + " " + request.path + ": " + e.what());
            SendError(response, 503, "storage_unavailable", "The service could not reach its storage. Please try again.");
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Failure on ") + request.method + " " + request.path + ": " + e.what());
            SendError(response, 500, "internal_error", "Something went wrong on the server. Please try again.");
        }
    };
}

std::string HttpJson::FormatTime(TimeMs time) {
    using namespace std::chrono;
    sys_time<milliseconds> point{milliseconds(time)};
    // Rounding down, not towards zero, keeps times before 1970 right: -1 gives
    // 1969-12-31T23:59:59.999Z. A later example is 1714979289123, which gives
    // 2024-05-06T07:08:09.123Z.
    auto day = floor<days>(point);
    year_month_day date{day};
    hh_mm_ss clock{point - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                  static_cast<long>(clock.seconds().count()), static_cast<long>(clock.subseconds().count()));
    return text;
}

}  // namespace server
