/*
 * Asks before the player's profile is reset, and leaves the redrawing to a callback handed over at
 * Open.
 */
#include "game/UI/Settings/DataDeleteConfirmation.h"

#include "engine/core/GameObject.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

void DataDeleteConfirmation::Open(Owner owner) {
    gameObject().SetActive(true);
    m_LoadoutState = std::move(owner);
}

void DataDeleteConfirmation::Confirm() {
    PlayerData::NewSave();
    // Runs after NewSave, so the owner draws the reset profile. Calling an empty std::function
    // would throw, hence the test.
    if (m_LoadoutState) m_LoadoutState();
    gameObject().SetActive(false);
}

void DataDeleteConfirmation::Deny() { gameObject().SetActive(false); }

void DataDeleteConfirmation::Close() { gameObject().SetActive(false); }

}  // namespace game
