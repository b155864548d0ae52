/*
 * Sends the ads' GET requests and sorts the outcomes into an answer or an AdError. Get deals with
 * transport, status and JSON syntax, and FetchCreative builds on it to tell a filled answer from
 * no fill and to parse the creative. In both answer types the optional member is the sign of
 * success, and `error` has meaning only when it is empty.
 */
#include "platform/ads/AdServerClient.h"

#include "engine/device/Device.h"
#include "platform/services/ServiceExceptions.h"
#include "protocol/Fields.h"

namespace platform {

namespace fields = protocol::fields;

// `target` is taken by value so that it lives in the coroutine's frame. `services` is only
// referred to, so it must outlive the wait.
engine::Task<AdServerClient::JsonAnswer> AdServerClient::Get(PlatformServices& services, std::string target) {
    JsonAnswer answer;
    if (!engine::Device::Instance().Network().IsReachable()) {
        answer.error = {AdError::k_NetworkError, "Network error: the device is offline."};
        co_return answer;
    }
    HttpResponse response;
    try {
        HttpRequest request("GET", std::move(target));
        response = co_await services.Send(std::move(request), false);
    } catch (const RequestFailedException& e) {
        answer.error = {AdError::k_NetworkError, std::string("Network error: ") + e.what()};
        co_return answer;
    }
    // Neither result carries an HTTP status to judge, so both are sorted out before the body is
    // read.
    if (response.result == HttpResult::ConnectionError || response.result == HttpResult::InProgress) {
        answer.error = {AdError::k_NetworkError, "Network error: " + response.error};
        co_return answer;
    }
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object.
    // Parsing comes before the status check because a refusal may carry its message in the body.
    nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    if (!response.ok()) {
        std::string message = body.is_object() ? body.value(fields::k_Message, response.error) : response.error;
        // A 503 becomes k_InternalError and a 404 k_InvalidRequest, so callers can tell the
        // server's trouble from a bad request.
        answer.error = {response.status >= 500 ? AdError::k_InternalError : AdError::k_InvalidRequest,
                        "The ad server refused the request (" + std::to_string(response.status) + "): " + message};
        co_return answer;
    }
    if (!body.is_object()) {
        answer.error = {AdError::k_InternalError, "The ad server's answer cannot be read."};
        co_return answer;
    }
    answer.body = std::move(body);
    co_return answer;
}

engine::Task<AdServerClient::CreativeAnswer> AdServerClient::FetchCreative(PlatformServices& services,
                                                                           std::string target) {
    CreativeAnswer answer;
    JsonAnswer json = co_await Get(services, std::move(target));
    if (!json.body) {
        answer.error = std::move(json.error);
        co_return answer;
    }
    // An object without the member counts as no fill, not as a broken answer.
    if (!json.body->value(fields::k_Filled, false)) {
        answer.error = {AdError::k_NoFill, "No fill: the ad server has no ad for this unit right now."};
        co_return answer;
    }
    // A missing creative becomes a JSON null, which FromJson refuses as not an object, so it needs
    // no test of its own.
    auto creative = AdCreative::FromJson(json.body->value(fields::k_Creative, nlohmann::json()));
    if (!creative) {
        answer.error = {AdError::k_InternalError, "The ad server's creative is unusable: " + creative.error()};
        co_return answer;
    }
    answer.creative = std::move(creative).value();
    co_return answer;
}

// Begins with '?', so it must be appended to a route that has no query yet.
std::string AdServerClient::CreativeQuery(bool test, bool personalized) {
    return std::string("?") + fields::k_Test + "=" + (test ? "true" : "false") + "&" + fields::k_Personalized + "=" +
           (personalized ? "true" : "false");
}

}  // namespace platform
