/*
 * Signs players up, in and out and manages their password and display name through requests to the
 * game server. Sign-in and sign-up share StartSession, which stores the returned id, token and
 * expiry in the ServiceSession owned by PlatformServices. Later requests sent with the session
 * flag take their token from there, so no account state is kept in this class. Answers go through
 * ReadServiceAnswer, which reports refusals as exceptions.
 */
#include "platform/services/AuthenticationService.h"

#include "platform/services/ServiceExceptions.h"
#include "engine/log/Log.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"
#include "platform/services/ServiceErrors.h"

namespace platform {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

// Sent without the session flag, so a token left from an earlier sign-in does not go along with
// the new credentials.
engine::Task<void> AuthenticationService::StartSession(std::string path, std::string username, std::string password) {
    HttpRequest request{"POST", std::move(path), Json{{fields::k_Username, username}, {fields::k_Password, password}}.dump()};
    HttpResponse response = co_await m_Services.Send(std::move(request), false);
    Json answer = ReadServiceAnswer(ServiceArea::Authentication, response);
    try {
        // All three values are read before Set runs, so an answer lacking one of them leaves the
        // previous session as it was. JSON errors do not derive from std::runtime_error, which is
        // why the two handlers can tell a bad answer from a session that could not be stored.
        m_Services.Session().Set(answer.at(fields::k_PlayerId).get<std::string>(),
                                 answer.at(fields::k_SessionToken).get<std::string>(),
                                 answer.at(fields::k_ExpiresAt).get<std::int64_t>());
    } catch (const Json::exception&) {
        throw RequestFailedException(response.status, "The game server sent an unreadable session.");
    } catch (const std::runtime_error& e) {
        // Signed in for this run; the next start will ask again.
        engine::Log::Warning(e.what());
    }
}

engine::Task<void> AuthenticationService::SignInWithUsernamePasswordAsync(std::string username, std::string password) {
    co_await StartSession(routes::k_SignIn, std::move(username), std::move(password));
}

engine::Task<void> AuthenticationService::SignUpWithUsernamePasswordAsync(std::string username, std::string password) {
    co_await StartSession(routes::k_SignUp, std::move(username), std::move(password));
}

// The session held here is not changed, and the answer is read only for its errors.
engine::Task<void> AuthenticationService::UpdatePasswordAsync(std::string currentPassword, std::string newPassword) {
    HttpRequest request{"PUT", routes::k_Password,
                        Json{{fields::k_CurrentPassword, currentPassword}, {fields::k_NewPassword, newPassword}}.dump()};
    HttpResponse response = co_await m_Services.Send(std::move(request), true);
    ReadServiceAnswer(ServiceArea::Authentication, response);
}

engine::Task<void> AuthenticationService::SignOutAsync() {
    ServiceSession& session = m_Services.Session();
    // The token must be copied before Clear, because the request below still needs it to name the
    // session to end.
    std::string token = session.token();
    session.Clear();
    if (token.empty()) co_return;
    // The token travels in the request itself and the session flag stays false: with true, Send
    // would overwrite it with that of the session just cleared.
    HttpRequest request{"POST", routes::k_SignOut, "", token};
    HttpResponse response = co_await m_Services.Send(std::move(request), false);
    // A session the server no longer knows is signed out already.
    if (response.status != 401) ReadServiceAnswer(ServiceArea::Authentication, response);
}

// Session() throws before initialisation, so that is checked first and simply counts as signed
// out.
bool AuthenticationService::isSignedIn() const {
    return m_Services.isInitialized() && m_Services.Session().isSignedIn();
}

std::string AuthenticationService::playerId() const {
    return m_Services.isInitialized() ? m_Services.Session().playerId() : std::string();
}

engine::Task<std::string> AuthenticationService::GetPlayerNameAsync() {
    HttpResponse response = co_await m_Services.Send(HttpRequest{"GET", routes::k_PlayerName}, true);
    Json answer = ReadServiceAnswer(ServiceArea::Authentication, response);
    co_return answer.value(fields::k_Name, std::string());
}

// Returns the name from the answer, not the argument, because the server may store it differently;
// it is empty if the answer has no name.
engine::Task<std::string> AuthenticationService::UpdatePlayerNameAsync(std::string name) {
    HttpRequest request{"PUT", routes::k_PlayerName, Json{{fields::k_Name, name}}.dump()};
    HttpResponse response = co_await m_Services.Send(std::move(request), true);
    Json answer = ReadServiceAnswer(ServiceArea::Authentication, response);
    co_return answer.value(fields::k_Name, std::string());
}

}  // namespace platform
