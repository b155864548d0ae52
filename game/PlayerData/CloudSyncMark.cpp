#include "game/PlayerData/CloudSyncMark.h"

#include "engine/core/Time.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

void CloudSyncMark::OnUpdate() {
    PlayerData* profile = PlayerData::instance();
    // Real time: a paused run or a full-screen ad does not hold the retries up.
    if (profile) profile->RetryLoadIfDue(engine::Time::realtimeSinceStartup());
    const bool synced = !profile || profile->isSynced();
    if (engine::Text* mark = text.Get()) mark->text = synced ? "" : k_Mark;
}

}  // namespace game
