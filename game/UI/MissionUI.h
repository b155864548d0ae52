#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "game/Missions/MissionBase.h"

namespace game {

// The missions popup: one row for each of the player's three missions, rebuilt from the
// profile on every opening, with a claim button on each completed one.
class MissionUI : public engine::Component {
public:
    static constexpr int k_Slots = 3;

    // Shows the panel and rebuilds its rows.
    void Open();
    // The menu's control: the panel's object, then Open.
    void CallOpen();
    void Close();
    // Pays the mission's reward through the profile (which draws a new one and saves) and
    // rebuilds the rows. A mission no longer in the profile's list pays nothing.
    void Claim(MissionBase& mission);

    // Configuration.
    engine::Handle<engine::GameObject> missionPlace;      // the list the rows go into
    engine::Template* missionEntryPrefab = nullptr;       // a row, carrying MissionEntry
    engine::Template* addMissionButtonPrefab = nullptr;   // an empty slot, carrying AdsForMission
};

}  // namespace game
