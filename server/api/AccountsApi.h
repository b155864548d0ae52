#pragma once

#include <atomic>

#include "server/api/ApiContext.h"
#include "server/api/Authenticator.h"
#include "server/http/Router.h"
#include "server/http/WorkerPool.h"
#include "server/security/PasswordHasher.h"
#include "server/security/RateLimiter.h"
#include "server/security/SignInDelays.h"

namespace server {

// Accounts and sessions:
//   POST /v1/accounts/sign-up      {username, password} -> session
//   POST /v1/accounts/sign-in      {username, password} -> session
//   POST /v1/accounts/sign-out     ends the caller's session
//   PUT  /v1/accounts/me/password  {currentPassword, newPassword}; ends the other sessions
//   GET  /v1/accounts/me           {playerId, username, displayName}
//   GET  /v1/accounts/me/name      {name}
//   PUT  /v1/accounts/me/name      {name} -> {name} as stored
// A session answer is {playerId, sessionToken, expiresAt}.
class AccountsApi {
public:
    explicit AccountsApi(ApiContext context);

    void Register(Router& http);

private:
    void SignUp(const HttpRequest& request, HttpResponse& response);
    void SignIn(const HttpRequest& request, HttpResponse& response);
    void SignOut(const HttpRequest& request, HttpResponse& response);
    void ChangePassword(const HttpRequest& request, HttpResponse& response);
    void GetMe(const HttpRequest& request, HttpResponse& response);
    void GetName(const HttpRequest& request, HttpResponse& response);
    void UpdateName(const HttpRequest& request, HttpResponse& response);

    void StartSession(const std::string& playerId, int status, HttpResponse& response);
    void CheckAddress(const HttpRequest& request);
    // Lets a password attempt at the username through, counted, or answers 429.
    void BeginPasswordAttempt(const std::string& usernameKey);
    AccountRecord RequireAccount(const std::string& playerId);

    // The hasher's work, run on the hash pool; a 503 when the pool is full.
    std::string HashPassword(const std::string& password);
    bool VerifyPassword(const std::string& hash, const std::string& password);
    void VerifyAgainstNothing(const std::string& password);

    ApiContext m_Context;
    Authenticator m_Auth;
    PasswordHasher m_Hasher;
    // Password hashes on threads of their own: a hash at a player's cost takes tens of
    // milliseconds and tens of megabytes, so at most this pool's threads run at once and a flood
    // of sign-ups spends a bounded share of the cores and of memory.
    WorkerPool m_HashPool;
    SignInDelays m_UsernameDelays;
    RateLimiter m_AddressAttempts;
    std::atomic<unsigned> m_SessionsSinceSweep{0};
};

}  // namespace server
