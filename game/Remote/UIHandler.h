#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"

namespace game {

// Applies the operators' switch document to the main menu once, when the menu starts: the
// leaderboard and store buttons, the two message panels, the update panel and sign-out.
class UIHandler : public engine::Component {
public:
    engine::Handle<engine::Button> btnLeaderboard;
    engine::Handle<engine::Button> btnStore;
    engine::Handle<engine::Button> btnSetting;  // held, not changed
    engine::Handle<engine::Button> btnStart;    // held, not changed
    engine::Handle<engine::Button> btnUpdate;
    engine::Handle<engine::Button> btnSignout;
    engine::Handle<engine::GameObject> msgMainMenu;
    engine::Handle<engine::GameObject> msgLeaderboard;
    engine::Handle<engine::GameObject> msgUpdate;

    // Configuration: the game's page in the application store.
    std::string storePageUrl;

    void INITRemotePermissions();

    // The main-menu message: each backslash followed by "n", typed as two characters, becomes
    // a line break.
    static std::string ExpandLineBreaks(const std::string& text);

protected:
    void OnStart() override;
};

}  // namespace game
