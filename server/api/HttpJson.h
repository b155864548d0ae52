#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/api/ApiError.h"
#include "server/http/Router.h"
#include "server/storage/Records.h"

namespace server {

// The small pieces every route handler shares: reading JSON bodies, checking fields,
// answering with JSON, and turning every failure into a JSON error instead of a crash.
class HttpJson {
public:
    using Json = nlohmann::json;

    // The body as a JSON object; anything else, or one nested deeper than
    // JsonLimits::k_MaxDepth, is a 400.
    static Json ParseObject(const HttpRequest& request);
    static nlohmann::ordered_json ParseOrderedObject(const HttpRequest& request);

    // A member of the given kind, or a 400 naming it.
    static std::string RequireString(const Json& body, const char* key);
    static const Json& RequireMember(const Json& body, const char* key);

    // A whole-number query parameter with a default, or a 400 when it is not one.
    static std::int64_t QueryInt(const HttpRequest& request, const char* key, std::int64_t fallback);

    static void Send(HttpResponse& response, int status, const Json& body);
    static void SendOrdered(HttpResponse& response, int status, const nlohmann::ordered_json& body);
    static void SendError(HttpResponse& response, int status, const std::string& code,
                          const std::string& message);

    // Wraps a handler so that whatever it throws becomes a JSON error answer.
    static Router::Handler Guard(std::function<void(const HttpRequest&, HttpResponse&)> handler);

    // ISO 8601 in UTC with milliseconds: 2024-05-06T07:08:09.123Z
    static std::string FormatTime(TimeMs time);
};

}  // namespace server
