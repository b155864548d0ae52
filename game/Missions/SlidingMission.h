#pragma once

#include "game/Missions/MissionBase.h"

namespace game {

// Slide a distance over any number of runs.
class SlidingMission : public MissionBase {
public:
    void Created() override;
    MissionType GetMissionType() const override { return MissionType::SLIDING; }
    std::string GetMissionDesc() const override;
    void RunStart(TrackManager& manager) override;
    void Update(TrackManager& manager) override;

    float m_PreviousWorldDist = 0.0f;  // (sic) the world distance seen at the last update
};

}  // namespace game
