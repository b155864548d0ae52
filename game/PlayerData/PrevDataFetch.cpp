/*
 * Finds an old save on disk, has PrevSaveFile::Read pull the balances out of its bytes, and passes
 * them on to the component's fields, the log and a welcome panel. OnCreate settles which component
 * holds s_Instance, OnStart reads only for that one, and OnDestroy gives the place up. Read leaves
 * at the first step that fails, so the fields keep what they held until then.
 */
#include "game/PlayerData/PrevDataFetch.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/World.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/PlayerData/PrevSaveFile.h"

namespace game {

namespace {

// A save of the previous season is a few kilobytes; anything past this is not one.
constexpr std::uintmax_t k_MaxFileSize = 1u << 20;

}  // namespace

void PrevDataFetch::OnCreate() {
    // The first component keeps the place; a later one destroys its whole game object, so anything
    // else on that object goes with it.
    if (PrevDataFetch* other = s_Instance.Get(); other && other != this) {
        world().Destroy(gameObject());
        return;
    }
    s_Instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void PrevDataFetch::OnStart() {
    // A copy turned away in OnCreate stops here and neither reads the file nor shows the panel.
    if (isDestroyed() || s_Instance.Get() != this) return;
    Read();
}

void PrevDataFetch::OnDestroy() {
    if (s_Instance.Get() == this) s_Instance = nullptr;
}

std::filesystem::path PrevDataFetch::FilePath() const {
    const std::filesystem::path folder =
        dataFolder.empty() ? engine::Device::Instance().App().PersistentDataPath() : dataFolder;
    return folder / k_FileName;
}

void PrevDataFetch::Read() {
    const std::filesystem::path path = FilePath();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        engine::Log::Info("File not Found!");
        return;
    }
    // On an error file_size returns the largest uintmax_t and sets `error`. The size is checked
    // before any byte is read, so a huge file is never loaded into memory.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > k_MaxFileSize) return;
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    const PrevSaveFile::Contents contents = PrevSaveFile::Read(bytes);
    if (contents.coins) {
        coins = *contents.coins;
        engine::Log::Info("Diamond Coin: " + std::to_string(coins));
    }
    // A version 1 file has no premium: the field keeps its earlier value, 0 by default.
    if (contents.premium) {
        premium = *contents.premium;
        engine::Log::Info("Premium Coin: " + std::to_string(premium));
    }
    if (!contents.complete) return;
    if (engine::Text* message = txtMessage.Get()) message->text = WelcomeMessage(coins, premium);
    if (engine::GameObject* panel = pnlWelcomeBack.Get()) panel->SetActive(true);
}

std::string PrevDataFetch::WelcomeMessage(std::int32_t coins, std::int32_t premium) {
    return "Welcome to Tarnwick Season 2! \r\n\r\n"
           "You've collected " + std::to_string(coins) + " Diamonds & " + std::to_string(premium) +
           " TarnCoins in Season 1. "
           "\r\nTo transfer your inventory to Season 2, please create a new account using the 'Sign Up' button "
           "and we'll securely tranfer all your inventories to your cloud account!"
           "\r\n\r\nThank you for playing and enjoy the new season!";
}

}  // namespace game
