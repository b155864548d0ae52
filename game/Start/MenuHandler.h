#pragma once

#include <functional>
#include <string>

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace game {

// The start screen: the version, the sign-in panel (served by PlayerAuthManager), the Start
// button and the no-internet panel with Try again. At start-up it prepares the controls,
// waits for the platform services and starts the automatic sign-in. Start checks the network,
// fetches the remote permission document, asks for the first ads and loads "Main".
// One per loaded start screen; it goes with the screen.
class MenuHandler : public engine::Component {
public:
    static constexpr const char* k_GameScene = "Main";
    static constexpr const char* k_Loading = "Loading";
    static constexpr const char* k_Completed = "Completed";
    static constexpr int k_UsernameLimit = 20;
    static constexpr int k_PasswordLimit = 30;

    static MenuHandler* Instance() { return s_Instance.Get(); }

    // Start (false) and Try again (true); returns at once. Try again reloads the screen; the
    // check it started then finishes without touching the screen that is gone.
    void CheckInternetConnectionAndLoad(bool isTryAgain);
    engine::Task<void> CheckInternetConnection(bool isTryAgain);
    void StartGame();

    // Controls.
    engine::Handle<engine::Button> startButton;  // its label is the Text among its children
    engine::Handle<engine::Button> tryAgainButton;
    engine::Handle<engine::GameObject> noInternetPanel;
    engine::Handle<engine::Text> txtVersion;
    engine::Handle<engine::InputField> txtUsername;
    engine::Handle<engine::InputField> txtPassword;
    engine::Handle<engine::Button> btnLogin;
    engine::Handle<engine::Button> btnSignup;
    engine::Handle<engine::Text> txtMsg;
    engine::Handle<engine::GameObject> parentCanvas;

    // Configuration.
    // Brings the platform service layer up (or fails); by default it only checks that the
    // game has done so.
    std::function<engine::Task<void>()> initializeServices;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    engine::Task<void> StartUp();
    engine::Text* StartLabel() const;

    static inline engine::Handle<MenuHandler> s_Instance;
};

}  // namespace game
