#pragma once

#include <optional>
#include <string>

#include "server/api/ApiContext.h"
#include "server/http/HttpRequest.h"

namespace server {

// Who is calling: the player behind the bearer token of a request.
class Authenticator {
public:
    struct Caller {
        std::string playerId;
        std::string tokenHash;
    };

    explicit Authenticator(ApiContext context) : m_Context(context) {}

    // The caller, or a 401 when the token is missing, unknown or expired.
    Caller Require(const HttpRequest& request) const;
    // The caller when a token is sent (a bad one is still a 401), nothing when none is.
    std::optional<Caller> Optional(const HttpRequest& request) const;

    // Nothing when the request carries the operators' admin token; a 403 when none is
    // configured (the operators' API is closed), a 401 when the token is missing or wrong.
    void RequireAdmin(const HttpRequest& request) const;

    // The token of an "Authorization: Bearer ..." header, if there is one.
    static std::optional<std::string> BearerToken(const HttpRequest& request);

private:
    Caller Check(const std::string& token) const;

    ApiContext m_Context;
};

}  // namespace server
