/*
 * Copies the manager's current switches and puts them on the menu's widgets in one pass when the
 * component starts. A document downloaded afterwards changes nothing here until
 * INITRemotePermissions runs again. Widgets are optional: a handle is checked before its widget is
 * used.
 */
#include "game/Remote/UIHandler.h"

#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "game/Accounts/PlayerAuthManager.h"
#include "game/Remote/RemotePermissionManager.h"

namespace game {

namespace {

// An empty message hides the panel and clears its text too.
void ShowPanel(engine::GameObject* panel, const std::string& message) {
    if (!panel) return;
    panel->SetActive(!message.empty());
    // The panel's own text or the first one below it, hidden ones included.
    if (engine::Text* text = panel->GetComponentInChildren<engine::Text>(true)) text->text = message;
}

}  // namespace

std::string UIHandler::ExpandLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // For example, the seven characters Hi\nYou become six. A backslash at the very end has no
        // next character to test and is copied, as is one before another letter, so \t stays two
        // characters.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void UIHandler::OnStart() { INITRemotePermissions(); }

void UIHandler::INITRemotePermissions() {
    RemotePermissionManager* manager = RemotePermissionManager::Instance();
    if (!manager) {
        // Without a manager there is no document: everything it switches stays off.
        engine::Log::Warning("The menu has no permission document; its switches stay off.");
    }
    const RemotePermissionManager::PermissionData data =
        manager ? manager->permissionData : RemotePermissionManager::PermissionData{};

    if (engine::Button* button = btnSignout.Get())
        button->onClick.AddListener([] {
            // The account manager is looked up at the click, so one created after the menu still
            // gets the sign-out.
            if (PlayerAuthManager* accounts = PlayerAuthManager::Instance()) accounts->Signout();
        });
    if (engine::Button* button = btnLeaderboard.Get()) button->SetInteractable(data.enableLeaderboard);
    if (engine::Button* button = btnStore.Get()) button->SetInteractable(data.enableStore);
    if (msgMainMenu) ShowPanel(msgMainMenu.Get(), ExpandLineBreaks(data.msgMainMenu));
    if (msgLeaderboard) ShowPanel(msgLeaderboard.Get(), data.msgLeaderboard);
    bool current = manager ? manager->CheckVersion() : false;
    // The panel shows whenever the versions differ, and also when there is no manager to ask.
    if (engine::GameObject* panel = msgUpdate.Get()) panel->SetActive(!current);
    if (engine::Button* button = btnUpdate.Get())
        button->onClick.AddListener([url = storePageUrl] { engine::Device::Instance().App().OpenURL(url); });
}

}  // namespace game
