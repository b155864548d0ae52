#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <glm/vec4.hpp>

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "platform/services/AuthenticationService.h"

namespace game {

// The player's account: the automatic sign-in with the credentials saved on this device,
// the Login and Sign Up buttons of the start screen's sign-in panel (reached through
// MenuHandler's instance, since the panel goes with each start screen), the carrying over of
// the previous season's balance into a new account, and signing out. One for the whole run
// of the game: it outlives scene loads, and a later copy removes itself.
//
// The username is kept in the stored settings, the password only in the secure credential
// storage; both are written together on success and deleted together at sign-out. The
// password is never logged or shown.
class PlayerAuthManager : public engine::Component {
public:
    static constexpr const char* UsernameKey = "PlayerUsername";
    static constexpr const char* PasswordKey = "PlayerPassword";

    static constexpr const char* k_InvalidUsername = "Invalid username or password. Please check the requirements.";
    static constexpr const char* k_LoginSucceeded = "Login successful!";
    static constexpr const char* k_LoginFailed = "Login failed. ";
    static constexpr const char* k_SignupSucceeded = "SignUp successful!";
    static constexpr const char* k_SignupFailed = "Signup failed. ";
    static constexpr int k_StartingCoins = 25000;  // for a new account that brings no coins
    static constexpr float k_CloseDelay = 1.0f;
    static constexpr glm::vec4 k_Red{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr glm::vec4 k_Green{0.0f, 1.0f, 0.0f, 1.0f};

    static PlayerAuthManager* Instance() { return s_Instance.Get(); }

    // Start-up: true when saved credentials started the automatic sign-in; otherwise the
    // sign-in panel is shown and the result is false.
    bool TryAutoLogin();
    // The automatic sign-in and profile load; returns at once.
    void AutoLoginAfterDelayAsync(std::string username, std::string password);
    engine::Task<void> AutoLogin(std::string username, std::string password);

    // The panel's buttons; each returns at once. The tasks are there to wait on.
    void OnLoginButtonClick();
    void OnSignupButtonClick();
    engine::Task<void> Login();
    engine::Task<void> Signup();

    // The service's operations; they fail with its errors (UpdatePasswordAsync only logs them).
    engine::Task<void> SignInWithUsernamePasswordAsync(std::string username, std::string password);
    engine::Task<void> SignUpWithUsernamePassword(std::string username, std::string password);
    engine::Task<void> UpdatePasswordAsync(std::string currentPassword, std::string newPassword);
    // Drops the profile, deletes the saved credentials, signs out and loads "Start".
    void Signout();

    // The credentials on this device. A password still found in the plain settings (where an
    // older build kept it) is moved into the secure storage on the way. Nothing when either
    // is missing or empty.
    static std::optional<std::pair<std::string, std::string>> SavedCredentials();
    static void SaveCredentials(const std::string& username, const std::string& password);
    static void DeleteCredentials();

    // 3 to 20 characters of letters, digits and ".,@_-".
    static bool IsUsernameValid(std::string_view username);
    // 8 to 30 characters of letters, digits and ".,@_-", with a lower-case and an upper-case
    // letter, a digit and a symbol. Not applied before sign-up: the server has its own rule.
    static bool IsPasswordValid(std::string_view password);

    // The panel's status line and buttons (nothing happens while no start screen is up).
    void ShowMessage(const std::string& message, glm::vec4 colour);
    void SetButtonsInteractable(bool interactable);
    void CloseCanvasAfterDelay();

    platform::AuthenticationService* authentication = nullptr;  // the game's own when null

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    platform::AuthenticationService& Authentication() const;
    static void ShowPanel();
    static std::pair<std::string, std::string> TypedCredentials();
    // Greys the buttons for a sign-in or sign-up and hands over what was typed; a username
    // that cannot be valid is answered on the panel (buttons back) and gives nothing.
    std::optional<std::pair<std::string, std::string>> BeginCredentialRequest();
    // The request's failure, on the panel in red and in the log.
    void ShowFailure(const std::string& message);

    static inline engine::Handle<PlayerAuthManager> s_Instance;
};

}  // namespace game
