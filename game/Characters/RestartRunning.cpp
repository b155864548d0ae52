/*
 * Sets the track moving again as the state is left, unless the animator's Dead flag is set or
 * there is no track manager.
 */
#include "game/Characters/RestartRunning.h"

#include "engine/animation/Animator.h"
#include "game/Tracks/TrackManager.h"

namespace game {

int32_t RestartRunning::DeadHash() {
    // Hashed once, on first use.
    static const int32_t s_DeadHash = engine::Animator::StringToHash("Dead");
    return s_DeadHash;
}

void RestartRunning::OnStateExit(engine::Animator& animator) {
    if (animator.GetBool(DeadHash())) return;
    if (TrackManager* manager = TrackManager::instance()) manager->StartMove(true);
}

}  // namespace game
