#include "game/scenes/PreviewAccount.h"

#include <exception>
#include <random>
#include <string>

#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/PlayerData/PlayerData.h"
#include "platform/services/AuthenticationService.h"
#include "platform/services/PlatformServices.h"

namespace game::scenes {

namespace {

std::string RandomText(int length, const std::string& alphabet) {
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (int i = 0; i < length; ++i) text += alphabet[pick(device)];
    return text;
}

}  // namespace

void PreviewAccount::OnStart() { engine::FireAndForget(SignIn()); }

engine::Task<void> PreviewAccount::SignIn() {
    engine::Handle<PreviewAccount> self(this);
    if (!platform::PlatformServices::Instance().isInitialized()) co_return;  // no services: a local run
    platform::AuthenticationService& auth = platform::AuthenticationService::Instance();
    engine::Device& device = engine::Device::Instance();
    try {
        if (!auth.isSignedIn()) {
            std::string username = device.Settings().GetString(k_UsernameKey);
            std::optional<std::string> password = device.Secrets().Get(k_PasswordKey);
            if (!username.empty() && password) {
                co_await auth.SignInWithUsernamePasswordAsync(username, *password);
            } else {
                username = "runner_" + RandomText(8, "abcdefghijkmnpqrstuvwxyz23456789");
                const std::string made = "Run." + RandomText(12, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz") + "7";
                co_await auth.SignUpWithUsernamePasswordAsync(username, made);
                device.Settings().SetString(k_UsernameKey, username);
                device.Settings().Save();
                device.Secrets().Set(k_PasswordKey, made);
            }
        }
        co_await PlayerData::Create();
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The preview could not sign in: ") + error.what());
        co_return;
    }
    if (!self) co_return;
    if (LeaderboardManager* client = screens.client.Get()) engine::FireAndForget(client->InitializatingLeaderBoard());
    const PlayerData* profile = PlayerData::instance();
    if (profile && !profile->gameData.inputNameDone) screens.OpenNameEntry();
}

}  // namespace game::scenes
