/*
 * Handles account requests: sign-up, sign-in and sign-out, password changes, and reading or
 * changing the player's name. A handler reads the JSON body, spends an attempt where passwords can
 * be guessed, has the password hashed on m_HashPool, and then touches storage. Sign-up and sign-in
 * end in StartSession, while the other handlers begin with m_Auth.Require and work on the caller
 * it returns. Refusals are thrown as ApiError and end the handler at once, so the order of the
 * checks decides what a refused request has already cost. The limiters, the pool and the session
 * counter are shared by all requests.
 */
#include "server/api/AccountsApi.h"

#include <algorithm>

#include <sodium.h>

#include "protocol/Fields.h"
#include "protocol/Routes.h"
#include "server/api/HttpJson.h"
#include "server/security/AccountRules.h"
#include "server/security/ClientAddress.h"
#include "server/security/NameGenerator.h"
#include "server/security/SessionTokens.h"

namespace server {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

namespace {

// Sign-in gives this one answer for an unknown username and for a wrong password, so the text
// doesn't tell which names exist.
const char* const k_BadCredentials = "Invalid username or password.";
constexpr int k_NameTagAttempts = 32;  // random tags tried before a name counts as taken
constexpr unsigned k_SweepEverySessions = 256;  // expired sessions are removed now and then
// Keep this no lower than the limit in AccountRules: SignIn takes the error of CheckUsername for
// longer names, and there is an error to take only if the rules refuse them too.
constexpr size_t k_LongestUsername = 20;         // as the account rules allow

// The window serves twice: as the time after which a username's failures are forgotten, and, in
// the constructor, as the window of the address limiter.
SignInDelays::Settings DelaySettings(const RateLimits& limits) {
    SignInDelays::Settings settings;
    settings.freeFailures = limits.failuresPerUsername;
    settings.firstDelay = limits.firstDelay;
    settings.longestDelay = limits.longestDelay;
    settings.forgetAfter = limits.window;
    settings.maxKeys = limits.maxTrackedKeys;
    return settings;
}

// A password attempt waits for its hash on a handler worker. So that a sign-up flood cannot
// take every worker, the hashes in hand (running and waiting) are held to half of them.
unsigned HashThreads(const ServerConfig& config) {
    // With 8 handler threads and hashThreads 6 this gives 4; with hashThreads 0 it gives 1. The
    // inner max matters for a single handler thread, where 1 / 2 is 0: std::clamp needs an upper
    // bound no lower than its lower one.
    return std::clamp(config.hashThreads, 1u, std::max(1u, config.threads / 2));
}

// Places left for waiting hashes once the running ones are taken from the same half. With 8
// handler threads and 3 hash threads, 4 - 3 leaves one waiting place, however long hashQueue is.
// The unsigned subtraction can't wrap, because HashThreads never exceeds `room`.
size_t HashWaiting(const ServerConfig& config) {
    const unsigned room = std::max(1u, config.threads / 2);
    return std::min<size_t>(config.hashQueue, room - HashThreads(config));
}

}  // namespace

// The pool's jobs use m_Hasher, so the hasher is declared before the pool and is destroyed after
// it. Keep that order in the class.
AccountsApi::AccountsApi(ApiContext context)
    : m_Context(context),
      m_Auth(context),
      m_Hasher(context.config.hashCost),
      m_HashPool(HashThreads(context.config), HashWaiting(context.config)),
      m_UsernameDelays(DelaySettings(context.config.rateLimits)),
      m_AddressAttempts(context.config.rateLimits.attemptsPerAddress, context.config.rateLimits.window,
                        context.config.rateLimits.maxTrackedKeys) {
    // Servers on one database count together: guesses spread over them pass no more often.
    if (context.storage.isShared()) {
        m_UsernameDelays.ShareThrough(context.storage, "sign-in-username");
        m_AddressAttempts.ShareThrough(context.storage, "sign-in-address");
    }
}

void AccountsApi::Register(Router& http) {
    // Turns a member function into a guarded route handler. The handler holds a plain `this`, so
    // this object must outlive the router's use of its routes.
    auto bind = [this](void (AccountsApi::*method)(const HttpRequest&, HttpResponse&)) {
        return HttpJson::Guard([this, method](const HttpRequest& q, HttpResponse& r) { (this->*method)(q, r); });
    };
    http.Post(routes::k_SignUp, bind(&AccountsApi::SignUp));
    http.Post(routes::k_SignIn, bind(&AccountsApi::SignIn));
    http.Post(routes::k_SignOut, bind(&AccountsApi::SignOut));
    http.Put(routes::k_Password, bind(&AccountsApi::ChangePassword));
    http.Get(routes::k_Account, bind(&AccountsApi::GetMe));
    http.Get(routes::k_PlayerName, bind(&AccountsApi::GetName));
    http.Put(routes::k_PlayerName, bind(&AccountsApi::UpdateName));
}

// Spends one attempt for the client's address, or answers 429 with the seconds to wait. Sign-up
// and sign-in draw on the same allowance. The configured proxies decide how the address is read
// from the request.
void AccountsApi::CheckAddress(const HttpRequest& request) {
    const std::string address = ClientAddress::Of(request, m_Context.config.rateLimits.trustedProxies);
    if (auto wait = m_AddressAttempts.Take(address, m_Context.Now()))
        throw ApiError(429, "rate_limited",
                       "Too many attempts from this device. Please wait " + std::to_string(*wait) +
                           " seconds and try again.");
}

// SignIn and ChangePassword share this count, as both pass the account's username key. A caller
// must follow a correct password with m_UsernameDelays.Succeeded; otherwise the attempt stays on
// the count.
void AccountsApi::BeginPasswordAttempt(const std::string& usernameKey) {
    if (auto wait = m_UsernameDelays.BeginAttempt(usernameKey, m_Context.Now()))
        throw ApiError(429, "rate_limited",
                       "Too many failed sign-in attempts. Please wait " + std::to_string(*wait) +
                           " seconds and try again.");
}

// The calling handler waits in Run for the result, which is why the job can take the password by
// reference. An empty result means the pool had no room and nothing was hashed.
std::string AccountsApi::HashPassword(const std::string& password) {
    auto hash = m_HashPool.Run([&] { return m_Hasher.Hash(password); });
    if (!hash) throw ApiError(503, "busy", "The server is busy. Please try again in a moment.");
    return *hash;
}

// False means the password was compared and is wrong. A full pool throws instead, so a busy server
// is never reported as a wrong password.
bool AccountsApi::VerifyPassword(const std::string& hash, const std::string& password) {
    auto valid = m_HashPool.Run([&] { return m_Hasher.Verify(hash, password); });
    if (!valid) throw ApiError(503, "busy", "The server is busy. Please try again in a moment.");
    return *valid;
}

// Runs on the same pool as VerifyPassword, so an unknown username meets the same queue and the
// same 503 as a known one. The job returns true just to give Run a value, which sets a finished
// job apart from a refused one.
void AccountsApi::VerifyAgainstNothing(const std::string& password) {
    auto done = m_HashPool.Run([&] {
        m_Hasher.VerifyAgainstNothing(password);
        return true;
    });
    if (!done) throw ApiError(503, "busy", "The server is busy. Please try again in a moment.");
}

// A session can outlive its account. That case answers 401 like a bad session, not 404, because
// signing in again is what the client has to do.
AccountRecord AccountsApi::RequireAccount(const std::string& playerId) {
    auto account = m_Context.storage.FindAccountById(playerId);
    if (!account) throw ApiError(401, "invalid_session", "Your session is not valid. Please sign in again.");
    return *account;
}

void AccountsApi::StartSession(const std::string& playerId, int status, HttpResponse& response) {
    const TimeMs now = m_Context.Now();
    // The counter is raised first, so the first sweep comes with session 256, not with the first
    // one. Handlers run on several threads, hence the atomic; its wrap at a power of two keeps the
    // rhythm.
    if (++m_SessionsSinceSweep % k_SweepEverySessions == 0) m_Context.storage.DeleteExpiredSessions(now);
    std::string token = SessionTokens::NewToken();
    // Storage gets the token's hash, and the token itself goes out in the answer below. The times
    // are in milliseconds: a lifetime of one hour adds 3,600,000 to `now`.
    SessionRecord session{SessionTokens::Hash(token), playerId, now,
                          now + std::chrono::duration_cast<std::chrono::milliseconds>(
                                    m_Context.config.sessionLifetime).count()};
    // Stored before the answer is sent, so the client never holds a token that storage doesn't
    // know yet.
    m_Context.storage.CreateSession(session);
    HttpJson::Send(response, status,
                   Json{{fields::k_PlayerId, playerId}, {fields::k_SessionToken, token}, {fields::k_ExpiresAt, session.expiresAt}});
}

void AccountsApi::SignUp(const HttpRequest& request, HttpResponse& response) {
    Json body = HttpJson::ParseObject(request);
    std::string username = HttpJson::RequireString(body, fields::k_Username);
    std::string password = HttpJson::RequireString(body, fields::k_Password);
    // Counted before the name and password rules, so refused sign-ups use up the address's
    // allowance too. The rules in turn come before the hash, which is the costly step.
    CheckAddress(request);
    if (auto checked = AccountRules::CheckUsername(username); !checked) throw ApiError(400, "invalid_username", checked.error());
    if (auto checked = AccountRules::CheckPassword(password); !checked) throw ApiError(400, "invalid_password", checked.error());
    AccountRecord account;
    account.playerId = SessionTokens::NewPlayerId();
    account.username = username;
    account.usernameKey = AccountRules::UsernameKey(username);
    account.passwordHash = HashPassword(password);
    account.displayName = NameGenerator::NewName();
    account.createdAt = m_Context.Now();
    // Storage alone decides whether the name is free. An earlier look-up could be out of date by
    // now, since another sign-up may take the name while this one is being hashed.
    if (!m_Context.storage.CreateAccount(account).ok())
        throw ApiError(409, "username_taken", "That username is already taken. Please choose another.");
    StartSession(account.playerId, 201, response);
}

void AccountsApi::SignIn(const HttpRequest& request, HttpResponse& response) {
    Json body = HttpJson::ParseObject(request);
    std::string username = HttpJson::RequireString(body, fields::k_Username);
    std::string password = HttpJson::RequireString(body, fields::k_Password);
    // No account has a longer name, and such names are not worth a place in the tables.
    if (username.size() > k_LongestUsername)
        throw ApiError(400, "invalid_username", AccountRules::CheckUsername(username).error());
    CheckAddress(request);
    const std::string key = AccountRules::UsernameKey(username);
    // Begun before the account is looked up, so unknown names are counted and delayed just like
    // real ones.
    BeginPasswordAttempt(key);
    auto account = m_Context.storage.FindAccountByUsername(key);
    bool valid = false;
    if (account) {
        valid = VerifyPassword(account->passwordHash, password);
    } else {
        VerifyAgainstNothing(password);  // same time as a wrong password
    }
    if (!valid) throw ApiError(401, "invalid_credentials", k_BadCredentials);
    m_UsernameDelays.Succeeded(key);
    // The plain password is at hand here and known to be right, so this is the moment to replace a
    // hash that no longer fits the hasher's settings. Accounts move over one sign-in at a time.
    if (m_Hasher.NeedsRehash(account->passwordHash))
        m_Context.storage.UpdatePasswordHash(account->playerId, HashPassword(password));
    StartSession(account->playerId, 200, response);
}

void AccountsApi::SignOut(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    // Ends just the session this request came with; the player's other devices stay signed in.
    m_Context.storage.DeleteSession(caller.tokenHash);
    response.status = 204;
}

void AccountsApi::ChangePassword(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    Json body = HttpJson::ParseObject(request);
    std::string current = HttpJson::RequireString(body, fields::k_CurrentPassword);
    std::string next = HttpJson::RequireString(body, fields::k_NewPassword);
    AccountRecord account = RequireAccount(caller.playerId);
    // A stolen session must not become a way to guess the password.
    BeginPasswordAttempt(account.usernameKey);
    if (!VerifyPassword(account.passwordHash, current))
        throw ApiError(403, "invalid_credentials", "The current password is not correct.");
    m_UsernameDelays.Succeeded(account.usernameKey);
    // The new password is judged after the current one is proven and the attempt cleared, so a
    // poor choice here doesn't count as a failed guess.
    if (auto checked = AccountRules::CheckPassword(next); !checked) throw ApiError(400, "invalid_password", checked.error());
    // The hash is computed before storage is called, so a full pool leaves the old password and
    // all sessions as they were. The other sessions go last: once they are ended, the old password
    // no longer opens new ones. The caller's own session is kept.
    m_Context.storage.UpdatePasswordHash(account.playerId, HashPassword(next));
    m_Context.storage.DeleteOtherSessions(account.playerId, caller.tokenHash);
    response.status = 204;
}

void AccountsApi::GetMe(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    AccountRecord account = RequireAccount(caller.playerId);
    HttpJson::Send(response, 200,
                   Json{{fields::k_PlayerId, account.playerId},
                        {fields::k_Username, account.username},
                        {fields::k_DisplayName, account.displayName}});
}

void AccountsApi::GetName(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    AccountRecord account = RequireAccount(caller.playerId);
    // Sign-up gives each account a name, so this is for records without one. The name is stored at
    // once, so that the next request reads the same one.
    if (account.displayName.empty()) {
        account.displayName = NameGenerator::NewName();
        m_Context.storage.UpdateDisplayName(account.playerId, account.displayName);
    }
    HttpJson::Send(response, 200, Json{{fields::k_Name, account.displayName}});
}

void AccountsApi::UpdateName(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    Json body = HttpJson::ParseObject(request);
    std::string name = HttpJson::RequireString(body, fields::k_Name);
    if (auto checked = AccountRules::CheckDisplayName(name); !checked) throw ApiError(400, "invalid_name", checked.error());
    name = AccountRules::Trim(name);
    // Called for its 401 when the account is gone; the record itself isn't needed.
    RequireAccount(caller.playerId);
    // Display names are unique: the chosen name gets a free tag. Names stored before tags
    // stay as they are until their players choose again.
    for (int attempt = 0; attempt < k_NameTagAttempts; ++attempt) {
        // The tag is drawn evenly from 0 to k_NameTags - 1, and a later round may draw the same
        // one again. If 90% of a name's tags are in use, all 32 rounds miss about 3% of the time
        // (0.9 to the power of 32), so the 409 can come while a few tags are still free.
        const std::string tagged =
            AccountRules::TaggedName(name, static_cast<int>(randombytes_uniform(AccountRules::k_NameTags)));
        // Testing and storing are one storage call, which leaves no gap here in which another
        // player could take the tagged name.
        if (m_Context.storage.UpdateDisplayNameIfFree(caller.playerId, tagged)) {
            HttpJson::Send(response, 200, Json{{fields::k_Name, tagged}});
            return;
        }
    }
    throw ApiError(409, "name_taken", "That name is taken. Please choose another.");
}

}  // namespace server
