/*
 * Hides the ad button and new-mission text when enabled, and adds a mission to the player's
 * profile on request.
 */
#include "game/UI/AdsForMission.h"

#include "game/PlayerData/PlayerData.h"
#include "game/UI/MissionUI.h"

namespace game {

void AdsForMission::OnEnable() {
    if (engine::Button* button = adsButton.Get()) button->gameObject().SetActive(false);
    if (engine::Text* text = newMissionText.Get()) text->gameObject().SetActive(false);
}

void AdsForMission::AddNewMission() {
    PlayerData* profile = PlayerData::instance();
    if (!profile) return;
    // Reached only with a profile; a missing panel skips just the reopening, after the add and
    // save.
    profile->AddMission();
    profile->Save();
    if (MissionUI* panel = missionUI.Get()) panel->Open();
}

}  // namespace game
