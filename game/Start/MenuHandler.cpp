/*
 * Runs the start screen through two coroutines. StartUp prepares the controls, waits for the
 * services and then tries the automatic sign-in. CheckInternetConnection, started by Start or Try
 * again, goes from network check to permission fetch and reaches StartGame only on status 200.
 * Both keep a handle to this component and test it after their wait, because the screen may be
 * destroyed while they are suspended.
 */
#include "game/Start/MenuHandler.h"

#include <exception>
#include <memory>

#include "engine/core/World.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/Accounts/PlayerAuthManager.h"
#include "game/Ads/AdsManager.h"
#include "game/Remote/RemotePermissionManager.h"
#include "platform/services/PlatformServices.h"
#include "platform/services/ServiceExceptions.h"

namespace game {

void MenuHandler::OnCreate() {
    if (MenuHandler* other = s_Instance.Get(); other && other != this) {
        // A second handler gives up its whole object and leaves the registered one in place.
        world().Destroy(gameObject());
        return;
    }
    s_Instance = this;
}

void MenuHandler::OnDestroy() {
    if (s_Instance.Get() == this) s_Instance = nullptr;
}

void MenuHandler::OnStart() {
    // OnCreate may already have given this object up; the guard keeps such a copy from adding
    // listeners and signing in.
    if (isDestroyed() || s_Instance.Get() != this) return;
    engine::FireAndForget(StartUp());
}

engine::Text* MenuHandler::StartLabel() const {
    engine::Button* button = startButton.Get();
    return button ? button->gameObject().GetComponentInChildren<engine::Text>(true) : nullptr;
}

engine::Task<void> MenuHandler::StartUp() {
    engine::Handle<MenuHandler> self(this);
    if (engine::Text* message = txtMsg.Get()) {
        message->autoSize = true;
        message->truncate = true;
    }
    if (engine::Text* version = txtVersion.Get()) version->text = engine::Device::Instance().App().version();
    if (engine::InputField* field = txtUsername.Get()) field->SetCharacterLimit(k_UsernameLimit);
    if (engine::InputField* field = txtPassword.Get()) {
        field->SetCharacterLimit(k_PasswordLimit);
        field->SetContentType(engine::InputField::ContentType::Password);  // masked on screen
    }
    if (engine::Button* button = btnLogin.Get()) button->onClick.AddListener([] {
        // The account manager is looked up at each click, not captured, so a click while there is
        // none does nothing.
        if (PlayerAuthManager* accounts = PlayerAuthManager::Instance()) accounts->OnLoginButtonClick();
    });
    if (engine::Button* button = btnSignup.Get()) button->onClick.AddListener([] {
        if (PlayerAuthManager* accounts = PlayerAuthManager::Instance()) accounts->OnSignupButtonClick();
    });
    if (engine::Button* button = startButton.Get())
        button->onClick.AddListener([this] { CheckInternetConnectionAndLoad(false); });
    if (engine::Button* button = tryAgainButton.Get())
        button->onClick.AddListener([this] { CheckInternetConnectionAndLoad(true); });
    if (engine::GameObject* panel = noInternetPanel.Get()) panel->SetActive(false);

    try {
        // A supplied initializer replaces the check entirely. Without one, services that are not
        // up raise an exception here, so both kinds of failure end in the same handler: logged,
        // with no automatic sign-in.
        if (initializeServices) {
            co_await initializeServices();
        } else if (!platform::PlatformServices::Instance().isInitialized()) {
            throw platform::RequestFailedException(0, "The platform services were not initialised.");
        }
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The start screen cannot go on: ") + error.what());
        co_return;
    }
    // The handle is a local of the coroutine, so it can be tested even when the component is gone;
    // members must not be touched before this.
    if (!self) co_return;
    if (PlayerAuthManager* accounts = PlayerAuthManager::Instance()) accounts->TryAutoLogin();
}

void MenuHandler::CheckInternetConnectionAndLoad(bool isTryAgain) {
    engine::FireAndForget(CheckInternetConnection(isTryAgain));
}

engine::Task<void> MenuHandler::CheckInternetConnection(bool isTryAgain) {
    engine::Handle<MenuHandler> self(this);
    // The reload lands at the end of the frame; this check still runs, and whatever it finds
    // after its wait is for the screen that replaced this one, which runs its own start-up.
    if (isTryAgain) world().ReloadActiveScene();
    // An unreachable network ends the check before the button is disabled or anything is fetched.
    if (!engine::Device::Instance().Network().IsReachable()) {
        if (engine::GameObject* panel = noInternetPanel.Get()) panel->SetActive(true);
        co_return;
    }
    if (engine::Text* label = StartLabel()) label->text = k_Loading;
    // Disabled before the fetch suspends, so that another click on Start cannot begin a second
    // check alongside this one.
    if (engine::Button* button = startButton.Get()) button->SetInteractable(false);

    RemotePermissionManager* permissions = RemotePermissionManager::Instance();
    if (!permissions) {
        engine::Log::Error("The start screen has no permission manager; the game cannot start.");
        co_return;
    }
    try {
        co_await permissions->FetchRemoteData();
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The permission document could not be fetched: ") + error.what());
        co_return;
    }
    if (!self) co_return;  // this screen was replaced while the document was on its way
    // Looked up again because the pointer taken before the wait may no longer be valid.
    permissions = RemotePermissionManager::Instance();
    // Any other status, such as 404, or a manager that has gone, shows the panel and loads neither
    // ads nor the game.
    if (permissions && permissions->statusCode == 200) {
        if (AdsManager* ads = AdsManager::Instance()) {
            ads->LoadInterstitialAd();
            ads->LoadRewardedAd();
        }
        if (engine::Text* label = StartLabel()) label->text = k_Completed;
        if (engine::Button* button = startButton.Get()) button->SetInteractable(true);
        StartGame();
    } else {
        if (engine::GameObject* panel = noInternetPanel.Get()) panel->SetActive(true);
    }
}

void MenuHandler::StartGame() { world().LoadScene(k_GameScene); }

}  // namespace game
