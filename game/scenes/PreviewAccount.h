#pragma once

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "game/scenes/LeaderboardScreens.h"

namespace game::scenes {

// Signs the preview's player in until the start scene does: with the username and password
// saved on this device, or else with a new account made for it (and saved the same way, so the
// next start signs in as the same player). Then it loads the profile, starts the leaderboard
// client and shows the name entry to a player who has no name yet.
class PreviewAccount : public engine::Component {
public:
    static constexpr const char* k_UsernameKey = "PlayerUsername";  // stored settings
    static constexpr const char* k_PasswordKey = "PlayerPassword";  // secure credential storage

    engine::Task<void> SignIn();

    LeaderboardScreens screens;

protected:
    void OnStart() override;
};

}  // namespace game::scenes
