/*
 * Polls each frame until the profile is synced, then does its start-up work once and stays idle.
 */
#include "game/scenes/PreviewAccount.h"

#include "game/PlayerData/PlayerData.h"

namespace game::scenes {

void PreviewAccount::OnUpdate() {
    if (m_Done) return;
    const PlayerData* profile = PlayerData::instance();
    if (!profile || !profile->isSynced()) return;  // the sign-in is still on its way
    // Set before the calls, so a missing client is not tried again.
    m_Done = true;
    if (LeaderboardManager* client = screens.client.Get()) engine::FireAndForget(client->InitializatingLeaderBoard());
    if (!profile->gameData.inputNameDone) screens.OpenNameEntry();
}

}  // namespace game::scenes
