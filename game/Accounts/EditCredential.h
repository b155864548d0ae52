#pragma once

#include <string_view>

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "platform/services/AuthenticationService.h"

namespace game {

// The player's contact details: the e-mail address and the handle kept in the profile, with
// the display name shown beside them. The new values reach the boards with the next score
// the game posts.
class EditCredential : public engine::Component {
public:
    static constexpr int k_HandleLimit = 40;
    static constexpr const char* k_Updated = "Credentials Updated Successfully!";

    // The save button's handler.
    void SaveCredentials();
    // Fills the screen; runs each time it is shown, the display name arriving last.
    engine::Task<void> Prepare();

    static bool IsValidEmail(std::string_view email);

    // Configuration.
    engine::Handle<engine::InputField> inputUsername;  // read-only: the display name
    engine::Handle<engine::InputField> inputEmail;
    engine::Handle<engine::InputField> inputInstagram;
    engine::Handle<engine::Button> btnSaveCredit;
    engine::Handle<engine::Text> statusMsg;
    platform::AuthenticationService* authentication = nullptr;  // the game's own when null

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowStatus(const char* message, bool success);
    bool m_SaveBound = false;
};

}  // namespace game
