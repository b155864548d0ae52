#pragma once

// Plain HTTP calls, for what the game's clients never send (broken bodies, foreign tokens).

#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace tarnwick_test {

struct RawAnswer {
    int status = 0;
    std::string body;
    nlohmann::json json;  // null when the body is not JSON
};

class RawApi {
public:
    explicit RawApi(const std::string& url);

    RawAnswer Call(const std::string& method, const std::string& target, const std::string& body = "",
                   const std::string& token = "");

    // Signs up and returns the session token.
    std::string SignUp(const std::string& username, const std::string& password = "Secret.Pass1");

private:
    httplib::Client m_Client;
};

}  // namespace tarnwick_test
