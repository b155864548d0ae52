/*
 * Fills the password screen from what the device has saved and sends a typed replacement to the
 * authentication service. Each showing runs Prepare, and the save button leads through
 * SavePassword to the ChangePassword coroutine. The text of the current-password field is what the
 * request sends as the old password, so Prepare must have filled it first. An accepted password
 * goes to the secure storage, then to the screen, which hides itself after a short delay.
 */
#include "game/Accounts/EditAccountPassword.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "platform/services/ServiceExceptions.h"

namespace game {

platform::AuthenticationService& EditAccountPassword::Authentication() const {
    return authentication ? *authentication : platform::AuthenticationService::Instance();
}

void EditAccountPassword::OnEnable() { Prepare(); }

void EditAccountPassword::OnDisable() {
    if (engine::Text* status = statusMsg.Get()) {
        status->color = {1.0f, 0.0f, 0.0f, 1.0f};
        status->gameObject().SetActive(false);
    }
}

void EditAccountPassword::Prepare() {
    engine::Device& device = engine::Device::Instance();
    if (engine::InputField* field = inputUsername.Get()) {
        field->SetReadOnly(true);
        field->SetText(device.Settings().GetString(k_UsernameKey));
    }
    if (engine::InputField* field = inputCurrentPassword.Get()) {
        field->SetReadOnly(true);
        field->SetContentType(engine::InputField::ContentType::Password);
        field->SetText(device.Secrets().Get(k_PasswordKey).value_or(""));
    }
    if (engine::Text* id = txtPlayerID.Get()) id->text = Authentication().playerId();
    // OnEnable can run many times, and a second listener would send the request twice for one
    // click. The flag is set only once a button was found, so a later showing tries again if there
    // was none.
    if (!m_SaveBound)
        if (engine::Button* button = btnSaveCredit.Get()) {
            button->onClick.AddListener([this] { SavePassword(); });
            m_SaveBound = true;
        }
}

void EditAccountPassword::SavePassword() { engine::FireAndForget(ChangePassword()); }

engine::Task<void> EditAccountPassword::ChangePassword() {
    engine::Handle<EditAccountPassword> self(this);
    // Both texts are copied before the wait, since the fields can change or go away while the
    // request is running.
    const std::string newPassword = inputNewPassword ? inputNewPassword->text() : std::string();
    const std::string current = inputCurrentPassword ? inputCurrentPassword->text() : std::string();
    if (engine::Text* status = statusMsg.Get()) status->gameObject().SetActive(false);

    std::string refused;
    bool failed = false;
    try {
        co_await Authentication().UpdatePasswordAsync(current, newPassword);
    } catch (const platform::AuthenticationException& error) {
        engine::Log::Error(std::string("Invalid Password! ") + error.what());
        refused = error.what();
        failed = true;
    } catch (const platform::RequestFailedException& error) {
        engine::Log::Error(std::string("The password was not changed: ") + error.what());
        co_return;
    }
    if (!failed) {
        // Saved before anything else, so the next sign-in uses the password the service now holds.
        engine::Device::Instance().Secrets().Set(k_PasswordKey, newPassword);
        engine::Log::Info("Password updated.");
    }
    // The component may have been destroyed during the wait; the members below may be used only
    // while the handle still resolves.
    if (!self) co_return;
    if (engine::Text* status = statusMsg.Get()) {
        status->text = failed ? k_Refused + refused : std::string(k_Updated);
        status->color = failed ? glm::vec4{1.0f, 0.0f, 0.0f, 1.0f} : glm::vec4{0.0f, 1.0f, 0.0f, 1.0f};
        status->gameObject().SetActive(true);
    }
    if (failed) co_return;
    // The next change reads its current password from this field, so it has to hold the new one.
    if (engine::InputField* field = inputCurrentPassword.Get()) field->SetText(newPassword);
    Invoke("Hide", [this] { gameObject().SetActive(false); }, k_CloseDelay);
}

}  // namespace game
