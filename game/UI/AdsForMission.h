#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

class MissionUI;

// The row of a mission slot that holds no mission. Its offer stays hidden; AddNewMission adds
// a mission outright.
class AdsForMission : public engine::Component {
public:
    // One new mission of a random kind, saved, and the panel rebuilt.
    void AddNewMission();

    // Configuration.
    engine::Handle<MissionUI> missionUI;  // set by the panel when it makes the slot
    engine::Handle<engine::Text> newMissionText;
    engine::Handle<engine::Button> adsButton;

protected:
    void OnEnable() override;
};

}  // namespace game
