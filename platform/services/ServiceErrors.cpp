/*
 * Turns the game server's answers into JSON objects or typed exceptions. ReadServiceAnswer hands a
 * failed response to ThrowServiceError, which looks at the kind of failure, the status and the
 * calling area; Throw then maps the area to its exception. No state is kept between calls.
 */
#include "platform/services/ServiceErrors.h"

#include "platform/services/ServiceExceptions.h"
#include "protocol/Fields.h"

namespace platform {
namespace {

std::string ServerMessage(const HttpResponse& response) {
    // A body that is not JSON, or has no text message, falls through to the generic line, so a 502
    // with an HTML page still gives a readable error.
    try {
        auto body = nlohmann::json::parse(response.body);
        const char* message = protocol::fields::k_Message;
        if (body.is_object() && body.contains(message) && body[message].is_string())
            return body[message].get<std::string>();
    } catch (const nlohmann::json::exception&) {
    }
    return "The game server answered with HTTP status " + std::to_string(response.status) + ".";
}

[[noreturn]] void Throw(ServiceArea area, int code, const std::string& message) {
    switch (area) {
        case ServiceArea::Authentication: throw AuthenticationException(code, message);
        case ServiceArea::CloudSave: throw CloudSaveException(code, message);
        case ServiceArea::Leaderboards: throw LeaderboardException(code, message);
        default: throw RequestFailedException(code, message);
    }
}

}  // namespace

void ThrowServiceError(ServiceArea area, const HttpResponse& response) {
    if (response.result == HttpResult::ConnectionError)
        throw RequestFailedException(0, "Could not reach the game server (" + response.error + ").");
    std::string message = ServerMessage(response);
    if (response.status == 401) throw AuthenticationException(401, message);
    // A 503 during sign-in is the server's failure and not a refused account, so it must not reach
    // Throw, which would make it an AuthenticationException.
    if (area == ServiceArea::Authentication && response.status >= 500)
        throw RequestFailedException(response.status, message);
    Throw(area, response.status, message);
}

nlohmann::json ReadServiceAnswer(ServiceArea area, const HttpResponse& response) {
    if (!response.ok()) ThrowServiceError(area, response);
    // Parsing an empty body would throw, so a success without content becomes an empty object.
    if (response.body.empty()) return nlohmann::json::object();
    try {
        auto body = nlohmann::json::parse(response.body);
        if (body.is_object()) return body;
    } catch (const nlohmann::json::exception&) {
    }
    // The code here is the status of a successful call: a 200 whose body is [1] raises the area's
    // error with code 200.
    Throw(area, response.status, "The game server sent an answer that could not be read.");
}

}  // namespace platform
