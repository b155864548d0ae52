#pragma once

#include "game/Missions/MissionBase.h"

namespace game {

// Run a distance in one run: the progress is the distance of the latest run.
class SingleRunMission : public MissionBase {
public:
    bool HaveProgressBar() const override { return false; }
    void Created() override;
    MissionType GetMissionType() const override { return MissionType::SINGLE_RUN; }
    std::string GetMissionDesc() const override;
    void RunStart(TrackManager& manager) override;
    void Update(TrackManager& manager) override;
};

}  // namespace game
