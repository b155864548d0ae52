/*
 * Sends one request at a time through a blocking client and flattens the result into a RawAnswer,
 * so that tests read failures as values. SignUp builds on Call and throws unless it gets a 201.
 */
#include "RawApi.h"

#include <chrono>
#include <stdexcept>

#include "engine/base/NoSigPipe.h"

namespace tarnwick_test {

RawApi::RawApi(const std::string& url) : m_Client(url) {
    m_Client.set_connection_timeout(std::chrono::seconds(5));
    m_Client.set_read_timeout(std::chrono::seconds(10));
}

RawAnswer RawApi::Call(const std::string& method, const std::string& target, const std::string& body,
                       const std::string& token) {
    const engine::NoSigPipe quiet;  // a connection the server closed fails the call, not the test program
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result result{nullptr, httplib::Error::Unknown};
    if (method == "GET") result = m_Client.Get(target, headers);
    else if (method == "POST") result = m_Client.Post(target, headers, body, "application/json");
    else if (method == "PUT") result = m_Client.Put(target, headers, body, "application/json");
    else result = m_Client.Delete(target, headers, body, "application/json");
    RawAnswer answer;
    // No answer at all leaves status 0 and a null json, which sets a failed connection apart from
    // any HTTP status.
    if (!result) return answer;
    answer.status = result->status;
    answer.body = result->body;
    // With exceptions off, parse returns a discarded value for text that is not JSON; it is turned
    // into a plain null, so callers have one case to check.
    answer.json = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.json.is_discarded()) answer.json = nullptr;
    return answer;
}

std::string RawApi::SignUp(const std::string& username, const std::string& password) {
    auto answer = Call("POST", "/v1/accounts/sign-up", nlohmann::json{{"username", username}, {"password", password}}.dump());
    if (answer.status != 201) throw std::runtime_error("sign-up failed: " + answer.body);
    return answer.json.at("sessionToken").get<std::string>();
}

}  // namespace tarnwick_test
