/*
 * Builds the missions popup's rows from the profile. Open empties the list and fills k_Slots
 * places, each with a mission row or an empty-slot row. Both kinds are handed this panel, and a
 * claim comes back through Claim, which pays and then runs Open again, so the rows are remade
 * rather than patched.
 */
#include "game/UI/MissionUI.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/PlayerData/PlayerData.h"
#include "game/UI/AdsForMission.h"
#include "game/UI/MissionEntry.h"

namespace game {

void MissionUI::Open() {
    gameObject().SetActive(true);
    engine::GameObject* place = missionPlace.Get();
    if (!place) return;
    // The old rows leave at the end of the frame; hidden now, they neither show nor take a
    // second click meanwhile.
    for (const auto& child : place->children()) {
        child->SetActive(false);
        world().Destroy(*child);
    }
    PlayerData* profile = PlayerData::instance();
    for (int slot = 0; slot < k_Slots; ++slot) {
        // With two missions in the profile, slots 0 and 1 become mission rows and slot 2 an empty
        // one; without a profile every slot is empty.
        if (profile && slot < static_cast<int>(profile->missions.size())) {
            if (!missionEntryPrefab) continue;
            engine::GameObject& row = missionEntryPrefab->Instantiate(place);
            if (MissionEntry* entry = row.GetComponent<MissionEntry>())
                entry->FillWithMission(profile->missions[slot], *this);
        } else {
            if (!addMissionButtonPrefab) continue;
            engine::GameObject& row = addMissionButtonPrefab->Instantiate(place);
            if (AdsForMission* empty = row.GetComponent<AdsForMission>()) empty->missionUI = this;
        }
    }
}

void MissionUI::CallOpen() {
    gameObject().SetActive(true);
    Open();
}

void MissionUI::Close() { gameObject().SetActive(false); }

void MissionUI::Claim(MissionBase& mission) {
    // The profile may drop this mission while paying, so the reference is not used after the call.
    if (PlayerData* profile = PlayerData::instance()) profile->ClaimMission(mission);
    Open();
}

}  // namespace game
