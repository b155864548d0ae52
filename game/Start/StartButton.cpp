/*
 * Loads the game scene; a profile with ftueLevel 0 is first moved to 1 and saved, so the first
 * interaction isn't reported again.
 */
#include "game/Start/StartButton.h"

#include "engine/core/World.h"
#include "game/PlayerData/PlayerData.h"
#include "platform/services/AnalyticsService.h"

namespace game {

void StartButton::StartGame() {
    if (PlayerData* profile = PlayerData::instance(); profile && profile->gameData.ftueLevel == 0) {
        profile->gameData.ftueLevel = 1;
        profile->Save();
        platform::AnalyticsService::Instance().FirstInteraction(k_FirstInteraction);
    }
    world().LoadScene(k_Scene);
}

}  // namespace game
