/*
 * Matches the target's visibility to the manager's top state, writing it only when it differs.
 */
#include "game/scenes/ShownWithState.h"

#include "game/GameManager/GameManager.h"

namespace game::scenes {

void ShownWithState::OnUpdate() {
    GameManager* manager = GameManager::instance();
    engine::GameObject* shown = target.Get();
    if (!manager || !shown) return;
    // Until the name is found, the lookup repeats and the target counts as unwanted.
    if (!m_State) m_State = manager->FindState(stateName);
    const bool wanted = m_State && manager->topState() == m_State.Get();
    if (shown->activeSelf() != wanted && (!wanted || !onlyHide)) shown->SetActive(wanted);
}

}  // namespace game::scenes
