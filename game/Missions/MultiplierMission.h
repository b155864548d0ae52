/*
 * Declares the mission whose progress is a peak value, not a sum, so it starts over with each run
 * and shows no bar.
 */
#pragma once

#include "game/Missions/MissionBase.h"

namespace game {

// Reach a multiplier in one run.
class MultiplierMission : public MissionBase {
public:
    bool HaveProgressBar() const override { return false; }
    void Created() override;
    MissionType GetMissionType() const override { return MissionType::MULTIPLIER; }
    std::string GetMissionDesc() const override;
    void RunStart(TrackManager& manager) override;
    void Update(TrackManager& manager) override;
};

}  // namespace game
