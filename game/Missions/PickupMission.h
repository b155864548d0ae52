#pragma once

#include "game/Missions/MissionBase.h"

namespace game {

// Pick up coins over any number of runs.
class PickupMission : public MissionBase {
public:
    void Created() override;
    MissionType GetMissionType() const override { return MissionType::PICKUP; }
    std::string GetMissionDesc() const override;
    void RunStart(TrackManager& manager) override;
    void Update(TrackManager& manager) override;

    int previousCoinAmount = 0;  // the run's coins seen at the last update
};

}  // namespace game
