#pragma once

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "platform/services/AuthenticationService.h"

namespace game {

// The account's password: the saved username and password (masked) beside a field for the
// new one. The service applies its own rules to the new password; once it takes it, the
// device saves it for the next automatic sign-in.
class EditAccountPassword : public engine::Component {
public:
    static constexpr const char* k_UsernameKey = "PlayerUsername";  // stored settings
    static constexpr const char* k_PasswordKey = "PlayerPassword";  // secure credential storage
    static constexpr const char* k_Updated = "Credentials Updated Successfully!";
    static constexpr const char* k_Refused = "Invalid Password! ";
    static constexpr float k_CloseDelay = 1.0f;

    // The save button's handler; returns at once.
    void SavePassword();
    // The change itself, for whoever wants to wait for it.
    engine::Task<void> ChangePassword();
    // Fills the screen; runs each time it is shown.
    void Prepare();

    // Configuration.
    engine::Handle<engine::InputField> inputUsername;         // read-only
    engine::Handle<engine::InputField> inputCurrentPassword;  // read-only, always masked
    engine::Handle<engine::InputField> inputNewPassword;
    engine::Handle<engine::Button> btnSaveCredit;
    engine::Handle<engine::Text> statusMsg;
    engine::Handle<engine::Text> txtPlayerID;
    platform::AuthenticationService* authentication = nullptr;  // the game's own when null

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    platform::AuthenticationService& Authentication() const;
    bool m_SaveBound = false;
};

}  // namespace game
