#include "game/LeaderBoard/MiniLeaderboard.h"

#include <charconv>

#include "engine/device/Device.h"

namespace game {

void MiniLeaderboard::OnStart() {
    auto& settings = engine::Device::Instance().Settings();
    const std::string name = settings.GetString(k_NameKey, "AAA");
    const std::string stored = settings.GetString(k_ScoreKey, "0");
    // A stored score that does not read as a whole number counts as 0 rather than stopping the screen.
    int score = 0;
    auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), score);
    if (error != std::errc() || end != stored.data() + stored.size()) score = 0;
    MiniboardEvent.Invoke(name, score);
}

}  // namespace game
