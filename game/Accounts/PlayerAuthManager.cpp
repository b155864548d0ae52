/*
 * Signs the player in or up and keeps the username and password on the device for the next start.
 * TryAutoLogin uses the saved pair, while the Login and Signup coroutines take a typed one from
 * the panel; each goes to the service first and then loads the profile through PlayerData::Create.
 * The panel is looked up through MenuHandler at each use, so its helpers do nothing while there is
 * none. Login and Signup hold a handle to this object across their waits and leave the panel alone
 * once it has been destroyed. Signout clears the profile and the saved pair before it loads the
 * start scene.
 */
#include "game/Accounts/PlayerAuthManager.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/core/World.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/PlayerData/PlayerData.h"
#include "game/PlayerData/PrevDataFetch.h"
#include "game/Start/MenuHandler.h"
#include "platform/services/ServiceExceptions.h"

namespace game {

namespace {

// Only ASCII passes, whatever the locale; the bytes of a multi-byte UTF-8 character fall outside
// these ranges, so "é" is refused.
bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ',' ||
           c == '@' || c == '_' || c == '-';
}

// The previous season's file goes once its balance is in the new account, so that it is
// carried over only once.
void ForgetPreviousSeason() {
    // The reader knows its own path; without one the default place is used. A file that does not
    // exist is no error for remove. The counts in memory are cleared as well, or a second sign-up
    // in the same run would receive the balance again.
    PrevDataFetch* reader = PrevDataFetch::Instance();
    const std::filesystem::path file =
        reader ? reader->FilePath()
               : engine::Device::Instance().App().PersistentDataPath() / PrevDataFetch::k_FileName;
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) engine::Log::Warning("The previous season's save could not be deleted: " + error.message());
    if (reader) reader->coins = reader->premium = 0;
}

}  // namespace

// A later copy removes itself and leaves s_Instance on the first one, which is why OnDestroy
// clears the handle only when it is its own.
void PlayerAuthManager::OnCreate() {
    if (PlayerAuthManager* other = s_Instance.Get(); other && other != this) {
        world().Destroy(gameObject());
        return;
    }
    s_Instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void PlayerAuthManager::OnDestroy() {
    if (s_Instance.Get() == this) s_Instance = nullptr;
}

platform::AuthenticationService& PlayerAuthManager::Authentication() const {
    return authentication ? *authentication : platform::AuthenticationService::Instance();
}

// Validation

bool PlayerAuthManager::IsUsernameValid(std::string_view username) {
    if (username.size() < 3 || username.size() > 20) return false;
    for (char c : username)
        if (!IsNameCharacter(c)) return false;
    return true;
}

// Each character must be permitted and all four kinds must turn up: "Abc.1234" passes with 8
// characters, "Abcd1234" has no symbol and fails.
bool PlayerAuthManager::IsPasswordValid(std::string_view password) {
    if (password.size() < 8 || password.size() > 30) return false;
    bool lower = false, upper = false, digit = false, symbol = false;
    for (char c : password) {
        if (!IsNameCharacter(c)) return false;  // '!' included: the body does not take it
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
        digit |= c >= '0' && c <= '9';
        symbol |= c == '.' || c == ',' || c == '@' || c == '_' || c == '-';
    }
    return lower && upper && digit && symbol;
}

// Credentials on the device

std::optional<std::pair<std::string, std::string>> PlayerAuthManager::SavedCredentials() {
    engine::Device& device = engine::Device::Instance();
    engine::SettingsStore& settings = device.Settings();
    if (settings.HasKey(PasswordKey)) {
        // An older build kept the password in the plain settings: into the secure storage
        // with it, and out of the plain file (only once the secure copy is written).
        const std::string plain = settings.GetString(PasswordKey);
        // An empty value is simply dropped. When the secure write fails the plain key stays, so
        // the next call tries the move again.
        if (plain.empty() || device.Secrets().Set(PasswordKey, plain)) {
            settings.DeleteKey(PasswordKey);
            settings.Save();
        }
    }
    std::string username = settings.GetString(UsernameKey);
    std::optional<std::string> password = device.Secrets().Get(PasswordKey);
    if (username.empty() || !password || password->empty()) return std::nullopt;
    return std::make_pair(std::move(username), std::move(*password));
}

void PlayerAuthManager::SaveCredentials(const std::string& username, const std::string& password) {
    engine::Device& device = engine::Device::Instance();
    device.Settings().SetString(UsernameKey, username);
    // A plain copy left here would be moved over the new password by the next SavedCredentials.
    device.Settings().DeleteKey(PasswordKey);  // never in the plain settings
    device.Settings().Save();
    if (!device.Secrets().Set(PasswordKey, password))
        engine::Log::Error("The password could not be saved on this device; the next start asks for it.");
}

void PlayerAuthManager::DeleteCredentials() {
    engine::Device& device = engine::Device::Instance();
    device.Settings().DeleteKey(UsernameKey);
    // The plain key goes too, otherwise SavedCredentials would carry its password back into the
    // secure storage.
    device.Settings().DeleteKey(PasswordKey);
    device.Settings().Save();
    device.Secrets().Delete(PasswordKey);
}

// The panel

void PlayerAuthManager::ShowPanel() {
    if (MenuHandler* menu = MenuHandler::Instance())
        if (engine::GameObject* panel = menu->parentCanvas.Get()) panel->SetActive(true);
}

void PlayerAuthManager::ShowMessage(const std::string& message, glm::vec4 colour) {
    MenuHandler* menu = MenuHandler::Instance();
    if (!menu) return;
    if (engine::Text* text = menu->txtMsg.Get()) {
        text->text = message;
        text->color = colour;
    }
}

void PlayerAuthManager::SetButtonsInteractable(bool interactable) {
    MenuHandler* menu = MenuHandler::Instance();
    if (!menu) return;
    if (engine::Button* button = menu->btnLogin.Get()) button->SetInteractable(interactable);
    if (engine::Button* button = menu->btnSignup.Get()) button->SetInteractable(interactable);
}

void PlayerAuthManager::CloseCanvasAfterDelay() {
    // The panel is looked up when the delay ends, not now, since the start screen may have gone by
    // then.
    Invoke("CloseCanvas", [] {
        if (MenuHandler* menu = MenuHandler::Instance())
            if (engine::GameObject* panel = menu->parentCanvas.Get()) panel->SetActive(false);
    }, k_CloseDelay);
}

std::pair<std::string, std::string> PlayerAuthManager::TypedCredentials() {
    MenuHandler* menu = MenuHandler::Instance();
    // An empty pair fails IsUsernameValid by its length, so BeginCredentialRequest needs no case
    // of its own for a missing menu.
    if (!menu) return {};
    return {menu->txtUsername ? menu->txtUsername->text() : std::string(),
            menu->txtPassword ? menu->txtPassword->text() : std::string()};
}

// Automatic sign-in

bool PlayerAuthManager::TryAutoLogin() {
    auto saved = SavedCredentials();
    if (!saved) {
        ShowPanel();
        return false;
    }
    AutoLoginAfterDelayAsync(std::move(saved->first), std::move(saved->second));
    return true;
}

void PlayerAuthManager::AutoLoginAfterDelayAsync(std::string username, std::string password) {
    engine::FireAndForget(AutoLogin(std::move(username), std::move(password)));
}

// Both strings are taken by value so that they live in the coroutine; the caller may have returned
// long before the service answers.
engine::Task<void> PlayerAuthManager::AutoLogin(std::string username, std::string password) {
    // The saved credentials stay as they are whatever happens: the next start tries them again.
    try {
        co_await SignInWithUsernamePasswordAsync(std::move(username), std::move(password));
        co_await PlayerData::Create();
    } catch (const platform::AuthenticationException& error) {
        ShowPanel();
        engine::Log::Error(std::string("The automatic sign-in failed: ") + error.what());
    }
}

// The service

engine::Task<void> PlayerAuthManager::SignInWithUsernamePasswordAsync(std::string username, std::string password) {
    // Errors are thrown on after logging, so that Login can show them and neither caller goes on
    // to load a profile. A refusal leaves the panel to the caller; another failed request opens it
    // here, as AutoLogin catches only AuthenticationException.
    try {
        co_await Authentication().SignInWithUsernamePasswordAsync(std::move(username), std::move(password));
        engine::Log::Info("SignIn is successful.");
    } catch (const platform::AuthenticationException& error) {
        engine::Log::Error(std::string("Sign-in refused: ") + error.what());
        throw;
    } catch (const platform::RequestFailedException& error) {
        ShowPanel();
        engine::Log::Error(std::string("Sign-in failed: ") + error.what());
        throw;
    }
}

engine::Task<void> PlayerAuthManager::SignUpWithUsernamePassword(std::string username, std::string password) {
    try {
        co_await Authentication().SignUpWithUsernamePasswordAsync(std::move(username), std::move(password));
        engine::Log::Info("SignUp is successful.");
    } catch (const platform::RequestFailedException& error) {
        engine::Log::Error(std::string("Sign-up failed: ") + error.what());
        throw;
    }
}

engine::Task<void> PlayerAuthManager::UpdatePasswordAsync(std::string currentPassword, std::string newPassword) {
    try {
        co_await Authentication().UpdatePasswordAsync(std::move(currentPassword), std::move(newPassword));
        engine::Log::Info("Password updated.");
    } catch (const platform::RequestFailedException& error) {
        engine::Log::Error(std::string("The password was not changed: ") + error.what());
    }
}

// The buttons

void PlayerAuthManager::OnLoginButtonClick() { engine::FireAndForget(Login()); }
void PlayerAuthManager::OnSignupButtonClick() { engine::FireAndForget(Signup()); }

std::optional<std::pair<std::string, std::string>> PlayerAuthManager::BeginCredentialRequest() {
    // Greyed before anything else, so a second press can't start another request while one is
    // running. After a refused username the buttons come back here; once credentials are returned,
    // that is the caller's task. The password is not checked, so a refusal of it comes from the
    // service.
    SetButtonsInteractable(false);
    auto credentials = TypedCredentials();
    if (!IsUsernameValid(credentials.first)) {
        ShowMessage(k_InvalidUsername, k_Red);
        SetButtonsInteractable(true);
        return std::nullopt;
    }
    return credentials;
}

void PlayerAuthManager::ShowFailure(const std::string& message) {
    ShowMessage(message, k_Red);
    engine::Log::Error(message);
}

engine::Task<void> PlayerAuthManager::Login() {
    engine::Handle<PlayerAuthManager> self(this);
    auto credentials = BeginCredentialRequest();
    if (!credentials) co_return;
    // Copies that stay in the coroutine: the service gets its own, and SaveCredentials needs these
    // after the waits.
    auto [username, password] = *credentials;
    std::string failure;
    try {
        co_await SignInWithUsernamePasswordAsync(username, password);
        co_await PlayerData::Create();
    } catch (const platform::RequestFailedException& error) {
        failure = error.what();
    }
    if (!self) co_return;
    if (failure.empty()) {
        engine::Log::Info(k_LoginSucceeded);
        ShowMessage(k_LoginSucceeded, k_Green);
        // Saved only after both the sign-in and the profile load went through, so a refused
        // password does not replace the stored one.
        SaveCredentials(username, password);
        CloseCanvasAfterDelay();
    } else {
        ShowFailure(k_LoginFailed + failure);
    }
    SetButtonsInteractable(true);
}

engine::Task<void> PlayerAuthManager::Signup() {
    engine::Handle<PlayerAuthManager> self(this);
    auto credentials = BeginCredentialRequest();
    if (!credentials) co_return;
    auto [username, password] = *credentials;
    std::string failure;
    try {
        co_await SignUpWithUsernamePassword(username, password);
        engine::Log::Info(k_SignupSucceeded);
        // The message needs this object, saving the pair does not: the account exists by now, so
        // the pair is stored even if this object has gone.
        if (self) ShowMessage(k_SignupSucceeded, k_Green);
        SaveCredentials(username, password);
        // A new account has nothing stored yet, so the profile keeps the record it holds.
        co_await PlayerData::Create();
        if (PlayerData* profile = PlayerData::instance()) {
            // The old balance moves over, with k_StartingCoins in place of missing coins. A reader
            // with 400 coins and 2 premium gives 400 and 2; one with 0 and 5 gives 25000 and 5, as
            // premium has no such fallback.
            const PrevDataFetch* reader = PrevDataFetch::Instance();
            const int coins = reader ? reader->coins : 0;
            const int premium = reader ? reader->premium : 0;
            profile->gameData.coins = coins;
            profile->gameData.premium = premium;
            if (coins == 0) profile->gameData.coins = k_StartingCoins;
            profile->Save();
        }
        // Comes after Save and is skipped when the sign-up or the profile load throws, which
        // leaves the old file in place.
        ForgetPreviousSeason();
    } catch (const platform::RequestFailedException& error) {
        failure = error.what();
    }
    if (!self) co_return;
    if (failure.empty()) {
        CloseCanvasAfterDelay();
    } else {
        ShowFailure(k_SignupFailed + failure);
    }
    SetButtonsInteractable(true);
}

// Sign-out

void PlayerAuthManager::Signout() {
    // The saved pair goes before the scene loads, so a TryAutoLogin after this finds nothing and
    // shows the panel.
    PlayerData::SignOut();
    DeleteCredentials();
    // The session here is forgotten at once; ending it at the server may fail offline.
    engine::FireAndForget(Authentication().SignOutAsync());
    world().LoadScene("Start");
}

}  // namespace game
