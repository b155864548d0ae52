/*
 * Shows the contact details kept in PlayerData and writes edited ones back to it. Each showing
 * starts Prepare, which first fills in the e-mail and the handle and then waits for the display
 * name from the authentication service. The save button runs SaveCredentials, which turns away
 * unchanged, too short and malformed input, in that order, before it touches the profile. Handle
 * length and e-mail form are judged by AddUserName's functions.
 */
#include "game/Accounts/EditCredential.h"

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "game/Accounts/AddUserName.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

namespace {

// Text of blanks alone returns early, because npos is no valid start for substr. For "\t ab c \n"
// first is 2 and the last non-blank is at 5, so 4 characters, "ab c", remain.
std::string Trimmed(const std::string& text) {
    constexpr const char* k_Space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(k_Space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(k_Space) - first + 1);
}

std::string TextOf(const engine::Handle<engine::InputField>& field) {
    engine::InputField* input = field.Get();
    return input ? input->text() : std::string();
}

}  // namespace

bool EditCredential::IsValidEmail(std::string_view email) { return AddUserName::IsValidEmail(email); }

void EditCredential::OnEnable() { engine::FireAndForget(Prepare()); }

void EditCredential::OnDisable() {
    if (engine::Text* status = statusMsg.Get()) {
        status->color = {1.0f, 0.0f, 0.0f, 1.0f};
        status->gameObject().SetActive(false);
    }
}

engine::Task<void> EditCredential::Prepare() {
    engine::Handle<EditCredential> self(this);
    if (engine::InputField* field = inputInstagram.Get()) {
        field->SetCharacterLimit(k_HandleLimit);
        field->SetText(PlayerData::instance() ? PlayerData::instance()->gameData.instagram : "");
    }
    if (engine::InputField* field = inputEmail.Get())
        field->SetText(PlayerData::instance() ? PlayerData::instance()->gameData.email : "");
    // Bound on the first showing that has a button; one more listener per showing would run the
    // save several times for one click.
    if (!m_SaveBound)
        if (engine::Button* button = btnSaveCredit.Get()) {
            button->onClick.AddListener([this] { SaveCredentials(); });
            m_SaveBound = true;
        }
    if (engine::InputField* field = inputUsername.Get()) field->SetReadOnly(true);

    platform::AuthenticationService& auth =
        authentication ? *authentication : platform::AuthenticationService::Instance();
    try {
        std::string name = co_await auth.GetPlayerNameAsync();
        // The screen can be destroyed while the name is on its way, and then no member may be
        // touched.
        if (!self) co_return;
        if (engine::InputField* field = inputUsername.Get()) field->SetText(name);
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The display name did not load: ") + error.what());
    }
}

void EditCredential::ShowStatus(const char* message, bool success) {
    if (engine::Text* status = statusMsg.Get()) {
        status->text = message;
        status->color = success ? glm::vec4{0.0f, 1.0f, 0.0f, 1.0f} : glm::vec4{1.0f, 0.0f, 0.0f, 1.0f};
        status->gameObject().SetActive(true);
    }
}

void EditCredential::SaveCredentials() {
    PlayerData* profile = PlayerData::instance();
    if (!profile) return;
    const std::string handle = TextOf(inputInstagram);
    const std::string email = TextOf(inputEmail);
    // Nothing edited means no save and no message; blanks around the text don't count as an edit.
    if (Trimmed(handle) == profile->gameData.instagram && Trimmed(email) == profile->gameData.email) return;
    if (AddUserName::CharacterCount(handle) < 3) {
        ShowStatus(AddUserName::k_HandleTooShort, false);
        return;
    }
    if (!IsValidEmail(email)) {
        ShowStatus(AddUserName::k_InvalidEmail, false);
        return;
    }
    std::string storedHandle = Trimmed(handle);
    // Blanks inside the handle go too: " my name " is trimmed to "my name" and stored as "myname".
    std::erase(storedHandle, ' ');
    profile->gameData.email = Trimmed(email);
    profile->gameData.instagram = storedHandle;
    profile->Save();
    ShowStatus(k_Updated, true);
}

}  // namespace game
