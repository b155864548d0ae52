#pragma once

#include "engine/core/Component.h"
#include "game/scenes/LeaderboardScreens.h"

namespace game::scenes {

// The preview's side of the account: the start screen signs the player in; once the profile
// has loaded, this starts the leaderboard client and shows the name entry to a player who has
// no name yet.
class PreviewAccount : public engine::Component {
public:
    LeaderboardScreens screens;

protected:
    void OnUpdate() override;

private:
    bool m_Done = false;
};

}  // namespace game::scenes
