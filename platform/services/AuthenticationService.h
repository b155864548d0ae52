#pragma once

#include <string>

#include "engine/async/Task.h"
#include "platform/services/ServiceClient.h"

namespace platform {

// Username-and-password accounts. Every operation completes on the main thread and fails
// with AuthenticationException (wrong credentials, a taken username, a refused password,
// an ended session) or RequestFailedException (no answer, a server failure); each error's
// message can be shown to the player as it is.
class AuthenticationService : public ServiceClient<AuthenticationService> {
public:
    using ServiceClient::ServiceClient;

    // Sign-in and sign-up; both leave the player signed in.
    engine::Task<void> SignInWithUsernamePasswordAsync(std::string username, std::string password);
    engine::Task<void> SignUpWithUsernamePasswordAsync(std::string username, std::string password);
    // Changes the password; the other sessions of the account end.
    engine::Task<void> UpdatePasswordAsync(std::string currentPassword, std::string newPassword);
    // Forgets the session here at once (before the task's first wait), then ends it at the
    // server. When the server cannot be reached the task fails, but the player is signed
    // out here all the same.
    engine::Task<void> SignOutAsync();

    bool isSignedIn() const;
    // The signed-in player's id; empty when signed out.
    std::string playerId() const;

    // The display name; the service makes one up for a player who has none.
    engine::Task<std::string> GetPlayerNameAsync();
    // Sets the display name and returns it as the service stored it.
    engine::Task<std::string> UpdatePlayerNameAsync(std::string name);

private:
    engine::Task<void> StartSession(std::string path, std::string username, std::string password);
};

}  // namespace platform
