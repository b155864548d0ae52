#pragma once

#include <string>

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "platform/services/AuthenticationService.h"
#include "platform/services/LeaderboardsService.h"
#include "platform/services/PlatformServices.h"

namespace game {

// A bench for trying the leaderboard service by hand: placed in a scene of its own it brings
// the service layer up, signs a throwaway player in and looks for the player's weekly entry;
// its other operations post and read and log what came back. The game never uses it.
class ServiceLeaderBoardManager : public engine::Component {
public:
    // Brings the layer up (when it is not), signs in (when no one is) and runs GetPlayerScore.
    engine::Task<void> Start();
    // Posts 0 to a board without metadata and logs the entry.
    engine::Task<void> AddScore(std::string id);
    // Posts 440 to the main board with a test name as metadata and logs the entry.
    engine::Task<void> AddScoreWithMetadata();
    // Logs whether the player has a weekly entry.
    engine::Task<void> GetPlayerScore();
    // Logs the first 50 entries of the main board and each player's name.
    engine::Task<void> GetPaginatedScores();

    // Configuration.
    std::string mainLeaderboardId = "Tarnwick";
    std::string weeklyLeaderboardId = "Weekly_Leaderboard";
    platform::PlatformOptions options;  // where the layer points when this component brings it up
    platform::PlatformServices* services = nullptr;  // the game's own layer when null

protected:
    void OnCreate() override;

private:
    platform::PlatformServices& Services() const;
};

}  // namespace game
