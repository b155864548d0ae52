/*
 * Turns the Authorization header of a request into the player behind it, or into a 401. Require
 * and Optional both read the token with BearerToken and hand it to Check; they differ only when no
 * header was sent. RequireAdmin reads the same header but compares the token with the configured
 * one and touches no session.
 */
#include "server/api/Authenticator.h"

#include "server/api/ApiError.h"
#include "server/security/SessionTokens.h"

namespace server {

// Gives nothing without the header, an empty string when the header holds no bearer token, and the
// token otherwise. Optional relies on the difference: a malformed header is refused, not taken as
// anonymous.
std::optional<std::string> Authenticator::BearerToken(const HttpRequest& request) {
    if (!request.HasHeader("Authorization")) return std::nullopt;
    std::string header = request.Header("Authorization");
    // The scheme's name is not case-sensitive: "bearer" and "BEARER" are the same scheme.
    const std::string prefix = "Bearer ";
    if (header.size() <= prefix.size() || !HttpHeaders::NamesEqual(std::string_view(header).substr(0, prefix.size()), prefix))
        return std::string();
    return header.substr(prefix.size());
}

Authenticator::Caller Authenticator::Check(const std::string& token) const {
    // Tokens we issue are 43 characters; anything far off is not worth a lookup.
    if (token.empty() || token.size() > 128)
        throw ApiError(401, "invalid_session", "Your session is not valid. Please sign in again.");
    std::string tokenHash = SessionTokens::Hash(token);
    auto session = m_Context.storage.FindSession(tokenHash);
    if (!session) throw ApiError(401, "invalid_session", "Your session is not valid. Please sign in again.");
    // A session has already ended at expiresAt itself. It is deleted on this use, so the same
    // token later gets "invalid_session" instead of "session_expired".
    if (session->expiresAt <= m_Context.Now()) {
        m_Context.storage.DeleteSession(tokenHash);
        throw ApiError(401, "session_expired", "Your session has expired. Please sign in again.");
    }
    return Caller{session->playerId, tokenHash};
}

Authenticator::Caller Authenticator::Require(const HttpRequest& request) const {
    auto token = BearerToken(request);
    if (!token) throw ApiError(401, "not_signed_in", "You are not signed in. Please sign in first.");
    return Check(*token);
}

std::optional<Authenticator::Caller> Authenticator::Optional(const HttpRequest& request) const {
    auto token = BearerToken(request);
    if (!token) return std::nullopt;
    return Check(*token);
}

void Authenticator::RequireAdmin(const HttpRequest& request) const {
    const std::string& expected = m_Context.config.adminToken;
    // Must come before the comparison: a malformed header gives an empty token, which would then
    // be compared with an empty secret.
    if (expected.empty())
        throw ApiError(403, "admin_closed", "The operators' API is closed: no admin token is configured.");
    auto token = BearerToken(request);
    if (!token || !SessionTokens::SecretsEqual(*token, expected))
        throw ApiError(401, "not_admin", "This needs the operators' admin token.");
}

}  // namespace server
