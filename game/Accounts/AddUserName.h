#pragma once

#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "platform/services/AuthenticationService.h"

namespace game {

// The panel where a new player gives the account its public face: a display name, an e-mail
// address and a social-media handle. Submitting it puts the player on the three boards with
// the contact details as private metadata, sets the display name (the service makes it
// unique and says how it stored it) and marks the profile done. The game stands still
// (time scale 0) while the panel is up; it goes on once the panel is done with, even when the
// boards could not be reloaded afterwards.
class AddUserName : public engine::Component {
public:
    static constexpr int k_NameLimit = 15;
    static constexpr int k_ContactLimit = 30;
    static constexpr float k_CloseDelay = 1.7f;
    static constexpr const char* k_NameTooShort = "Name must be atleast 3 characters long";  // (sic)
    static constexpr const char* k_HandleTooShort = "Instagram Username must be atleast 3 characters long";  // (sic)
    static constexpr const char* k_InvalidEmail = "Invalid Email";
    static constexpr const char* k_Failed = "Something went wrong try again !!!!";
    static constexpr const char* k_Stored = "Your UserName: ";

    // The submit button's handler; returns at once.
    void OnSubmitBtn();
    // The submission itself, for whoever wants to wait for it.
    engine::Task<void> Submit();
    // Empties the inputs and hides the status line.
    void RestFields();  // (sic)
    void CloseInputPanel();

    // Whether the whole text is an e-mail address of the form the game accepts.
    static bool IsValidEmail(std::string_view email);
    // Characters (code points) of UTF-8 text.
    static size_t CharacterCount(std::string_view text);

    // Configuration.
    engine::Handle<engine::InputField> nameInput;
    engine::Handle<engine::InputField> emailInput;
    engine::Handle<engine::InputField> instagramInput;
    engine::Handle<engine::Button> submitBtn;
    engine::Handle<engine::Text> statusMsg;
    engine::Handle<engine::Text> loadingText;
    engine::Handle<engine::GameObject> canvas_;  // the panel as a whole
    platform::AuthenticationService* authentication = nullptr;  // the game's own when null

protected:
    void OnStart() override;

private:
    void ShowStatus(std::string message);
    platform::AuthenticationService& Authentication() const;
};

}  // namespace game
