/*
 * Adds up coins across runs by turning the run's running total into per-update differences;
 * RunStart clears only the remembered total, never the progress.
 */
#include "game/Missions/PickupMission.h"

#include <charconv>

#include "game/Tracks/TrackManager.h"

namespace game {

namespace {
constexpr float k_Targets[] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000};

// The shortest plain decimal that reads back as the same float: 3000 gives "3000".
std::string PlainDecimal(float value) {
    char text[64];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}
}  // namespace

void PickupMission::Created() { DrawTargetAndReward(k_Targets, false); }

std::string PickupMission::GetMissionDesc() const { return "Pickup " + PlainDecimal(max) + " Diamonds"; }

void PickupMission::RunStart(TrackManager&) { previousCoinAmount = 0; }

void PickupMission::Update(TrackManager& manager) {
    int runCoins = manager.runnerCoins();
    // Only the change counts: totals of 5 and then 8 add 5 and then 3, where adding the totals
    // would give 13.
    progress += static_cast<float>(runCoins - previousCoinAmount);
    previousCoinAmount = runCoins;
}

}  // namespace game
