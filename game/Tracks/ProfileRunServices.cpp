/*
 * Passes the run's requests on to the profile, leaderboard and music singletons. Each call looks
 * its singleton up again and keeps no pointer, so one may appear or go away between calls. When it
 * is absent, changes are dropped and reads give a fixed fallback.
 */
#include "game/Tracks/ProfileRunServices.h"

#include "engine/base/Saturating.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Sounds/MusicPlayer.h"
#include "game/Tracks/TrackManager.h"

namespace game {

namespace {
PlayerData* Profile() { return PlayerData::instance(); }
}  // namespace

int ProfileRunServices::usedHeadAccessory() const { return Profile() ? Profile()->gameData.usedHeadAccessory : -1; }
int ProfileRunServices::usedNeckAccessory() const { return Profile() ? Profile()->gameData.usedNeckAccessory : -1; }
int ProfileRunServices::usedHandAccessory() const { return Profile() ? Profile()->gameData.usedHandAccessory : -1; }

int ProfileRunServices::rank() const { return Profile() ? Profile()->gameData.rank : 0; }

// Saves at once, unlike the pickup credits. TrackManager asks for at most one raise a frame: at
// rank 2 it comes once the distance passes 2 * 300 + 300 = 900 units.
void ProfileRunServices::RaiseRank() {
    if (PlayerData* profile = Profile()) {
        profile->gameData.rank += 1;
        profile->Save();
    }
}

void ProfileRunServices::StartRunMissions(TrackManager& manager) {
    if (PlayerData* profile = Profile()) profile->StartRunMissions(manager);
}

void ProfileRunServices::UpdateMissions(TrackManager& manager) {
    if (PlayerData* profile = Profile()) profile->UpdateMissions(manager);
}

void ProfileRunServices::UpdateVolumes(float speedRatio) {
    if (MusicPlayer* music = MusicPlayer::instance()) music->UpdateVolumes(speedRatio);
}

void ProfileRunServices::AddConsumable(ConsumableType type) {
    if (PlayerData* profile = Profile()) profile->Add(type);
}

// Kept in memory only; the profile is saved when the run is over.
void ProfileRunServices::CreditCoin() {
    // The saturating add holds a full count at its limit instead of letting it overflow.
    if (PlayerData* profile = Profile()) profile->gameData.coins = engine::SaturatingAdd(profile->gameData.coins, 1);
}

void ProfileRunServices::CreditPremium() {
    if (PlayerData* profile = Profile())
        profile->gameData.premium = engine::SaturatingAdd(profile->gameData.premium, 1);
}

void ProfileRunServices::RaiseDiamondBoardScore() {
    if (LeaderboardManager* client = LeaderboardManager::instance()) client->boardsScore.DiamondBoardScore += 1.0;
}

std::shared_ptr<const BestRun> ProfileRunServices::bestRun() const {
    const PlayerData* profile = Profile();
    return profile ? profile->bestRun() : nullptr;
}

bool ProfileRunServices::OfferBestRun(std::shared_ptr<const BestRun> run) {
    PlayerData* profile = Profile();
    // Without a profile the && stops before the move, so the offer is refused and false comes
    // back.
    return profile && profile->OfferBestRun(std::move(run));
}

bool ProfileRunServices::showGhost() const {
    const PlayerData* profile = Profile();
    // Without a profile the ghost counts as shown, the same default as the base class, though
    // bestRun() is then null.
    return !profile || profile->gameData.showGhost;
}

}  // namespace game
