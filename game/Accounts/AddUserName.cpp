/*
 * Runs the panel where a player enters a name, an email and a handle. Submit checks the input,
 * posts an entry to each of three leaderboards and updates the player name; only when all of that
 * succeeds does it mark the profile as done and save it. It then reloads the boards, restores the
 * time scale and closes the panel after a delay. Submit is a coroutine, and this object or the
 * leaderboard client may be gone after a wait, so handles to both are tested before they are used
 * again.
 */
#include "game/Accounts/AddUserName.h"

#include <algorithm>
#include <exception>
#include <regex>

#include "engine/core/Time.h"
#include "engine/log/Log.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

namespace {

void SetShown(const engine::Handle<engine::Text>& text, bool shown) {
    if (engine::Text* label = text.Get()) label->gameObject().SetActive(shown);
}

std::string TextOf(const engine::Handle<engine::InputField>& field) {
    engine::InputField* input = field.Get();
    return input ? input->text() : std::string();
}

}  // namespace

bool AddUserName::IsValidEmail(std::string_view email) {
    static const std::regex k_Pattern(R"(^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$)");
    return std::regex_match(email.begin(), email.end(), k_Pattern);
}

// Counts the bytes that do not continue a UTF-8 character, so C3 A9 is two bytes but one
// character.
size_t AddUserName::CharacterCount(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

platform::AuthenticationService& AddUserName::Authentication() const {
    return authentication ? *authentication : platform::AuthenticationService::Instance();
}

void AddUserName::OnStart() {
    if (engine::InputField* field = nameInput.Get()) field->SetCharacterLimit(k_NameLimit);
    if (engine::InputField* field = emailInput.Get()) field->SetCharacterLimit(k_ContactLimit);
    if (engine::InputField* field = instagramInput.Get()) field->SetCharacterLimit(k_ContactLimit);
    const PlayerData* profile = PlayerData::instance();
    if (engine::GameObject* panel = canvas_.Get()) panel->SetActive(profile && !profile->gameData.inputNameDone);
}

// Clearing through SetText also tells a field's onValueChanged listeners if it held text.
void AddUserName::RestFields() {
    for (const auto* field : {&nameInput, &emailInput, &instagramInput})
        if (engine::InputField* input = field->Get()) input->SetText("");
    SetShown(statusMsg, false);
}

void AddUserName::CloseInputPanel() {
    if (engine::GameObject* panel = canvas_.Get()) panel->SetActive(false);
}

void AddUserName::ShowStatus(std::string message) {
    if (engine::Text* status = statusMsg.Get()) {
        status->text = std::move(message);
        status->gameObject().SetActive(true);
    }
}

void AddUserName::OnSubmitBtn() { engine::FireAndForget(Submit()); }

engine::Task<void> AddUserName::Submit() {
    // The handle shows after the waits whether this object still exists and its members may be
    // touched.
    engine::Handle<AddUserName> self(this);
    std::string name = TextOf(nameInput);
    // Replaced spaces still count towards the length: "a b" becomes "a_b", three characters, and
    // passes the check below.
    std::replace(name.begin(), name.end(), ' ', '_');
    const std::string email = TextOf(emailInput);
    std::string handle = TextOf(instagramInput);
    // Spaces are removed here, so "a b" is left with two characters and is refused.
    std::erase(handle, ' ');

    // Each rule's message keeps the status line's colour of the moment.
    if (CharacterCount(name) < 3) {
        ShowStatus(k_NameTooShort);
        co_return;
    }
    if (CharacterCount(handle) < 3) {
        ShowStatus(k_HandleTooShort);
        co_return;
    }
    if (!IsValidEmail(email)) {
        ShowStatus(k_InvalidEmail);
        co_return;
    }
    LeaderboardManager* client = LeaderboardManager::instance();
    if (!client) {
        engine::Log::Error("The name entry has no leaderboard client");
        ShowStatus(k_Failed);
        co_return;
    }
    SetShown(loadingText, true);
    SetShown(statusMsg, false);

    engine::Handle<LeaderboardManager> manager(client);
    std::string stored;
    bool failed = false;
    try {
        // A copy, so the three posts use scores from one moment and need nothing from the client
        // across the waits.
        const ScoreHandler scores = manager->boardsScore;
        co_await manager->AddNewPlayerEntry(manager->mainLeaderboardId, scores.MainBoardScore, email, handle);
        // Thrown into the handler below, so losing the client ends the same way as a failed
        // request.
        if (!manager) throw std::runtime_error("the leaderboard client is gone");
        co_await manager->AddNewPlayerEntry(manager->weeklyLeaderboardId, scores.WeekBoardScore, email, handle);
        if (!manager) throw std::runtime_error("the leaderboard client is gone");
        co_await manager->AddNewPlayerEntry(manager->diamondLeaderboardId, scores.DiamondBoardScore, email, handle);
        if (!manager) throw std::runtime_error("the leaderboard client is gone");
        stored = co_await manager->Authentication().UpdatePlayerNameAsync(name);
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The name entry failed: ") + error.what());
        failed = true;
    }
    // Both outcomes below touch members, so this test has to come before either.
    if (!self) co_return;
    if (failed) {
        // The entries already posted stay; the next attempt posts all three again.
        SetShown(loadingText, false);
        ShowStatus(k_Failed);
        co_return;
    }

    if (engine::Button* button = submitBtn.Get()) button->gameObject().SetActive(false);
    SetShown(loadingText, false);
    // The name shown and saved is the one the service returned, not the text typed.
    ShowStatus(k_Stored + stored);
    if (engine::Text* status = statusMsg.Get()) status->color = {0.0f, 1.0f, 0.0f, 1.0f};
    if (PlayerData* profile = PlayerData::instance()) {
        profile->gameData.previousName = stored;
        profile->gameData.email = email;
        profile->gameData.instagram = handle;
        profile->gameData.inputNameDone = true;
        profile->Save();
    }

    // The name is stored whatever happens now: a board that will not reload is logged, and
    // the game goes on all the same instead of standing still behind the panel.
    try {
        for (LeaderboardType type : {LeaderboardType::Main, LeaderboardType::Weekly, LeaderboardType::Diamond}) {
            if (!manager) break;
            auto loaded = co_await manager->GetLeaderBoardData(manager->BoardId(type));
            // The client may have gone during the load; its result is then dropped and the loop
            // ends.
            if (manager) manager->Store(type, std::move(loaded));
        }
        // A load that throws skips this line and leaves the flag as it was.
        if (manager) manager->isLeaderBoardInitialized = true;
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The boards did not reload after the name entry: ") + error.what());
    }
    // Needs no member, so it runs even if this object went away during the reload.
    engine::Time::SetTimeScale(1.0f);
    if (self) Invoke("CloseInputPanel", [this] { CloseInputPanel(); }, k_CloseDelay);
}

}  // namespace game
