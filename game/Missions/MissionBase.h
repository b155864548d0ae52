#pragma once

#include <memory>
#include <span>
#include <string>

#include "game/Missions/MissionType.h"

namespace game {

class TrackManager;

// A small goal with a reward in premium currency. The profile keeps three; each kind measures
// its own progress while a run goes on.
class MissionBase {
public:
    virtual ~MissionBase() = default;

    float progress = 0.0f;  // in the unit of the kind: metres, coins, barriers, multiplier
    float max = 0.0f;       // the target
    int reward = 0;         // premium currency paid when claimed (1 to 4)

    // Complete once the progress reaches the target (it may go on past it).
    bool isComplete() const { return progress / max >= 1.0f; }

    virtual bool HaveProgressBar() const { return true; }  // (sic)
    // Draws the target and the reward, and starts the progress at 0.
    virtual void Created() = 0;
    virtual MissionType GetMissionType() const = 0;
    virtual std::string GetMissionDesc() const = 0;
    // A fresh run begins (not a run resumed after a second chance).
    virtual void RunStart(TrackManager& manager) = 0;
    // One frame in which the world moved.
    virtual void Update(TrackManager& manager) = 0;

    // A new mission of a kind, all values 0 until Created; null for a number that is no kind.
    static std::shared_ptr<MissionBase> GetNewMissionFromType(MissionType type);

protected:
    // Target and reward, drawn uniformly: the reward separately, or tied to the target's place.
    void DrawTargetAndReward(std::span<const float> targets, bool rewardFollowsTarget);
};

}  // namespace game
