#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/Task.h"
#include "game/Consumable/ConsumableType.h"
#include "game/Missions/MissionBase.h"
#include "game/PlayerData/GameData.h"
#include "game/PlayerData/ICloudSave.h"
#include "game/Replay/BestRun.h"

namespace game {

class TrackManager;

// The owner of the player's profile for the whole process: the record and the current
// missions, loaded from and saved to the player's cloud storage. Everything runs on the main
// thread. Always held by a shared_ptr, since saves in flight keep it alive.
class PlayerData : public std::enable_shared_from_this<PlayerData> {
public:
    // The profile of the process: null until Create, and again after SignOut.
    static PlayerData* instance() { return s_Instance.get(); }

    GameData gameData;  // replaced wholesale by each load: keep no reference across one
    std::vector<std::shared_ptr<MissionBase>> missions;  // in the order they were added; kept at three

    PlayerData() = default;

    // Power-ups in stock. Both save.
    void Consume(ConsumableType type);
    void Add(ConsumableType type);

    // Owned items, appended as they are (no check for duplicates). None of them saves.
    void AddCharacter(const std::string& name);
    void AddTheme(const std::string& name);
    void AddHeadAccessory(const std::string& name);
    void AddNeckAccessory(const std::string& name);
    void AddHandAccessory(const std::string& name);

    // Missions.
    void CheckMissionsCount();  // tops the list up to three
    void AddMission();          // one new mission of a random kind; no save
    void StartRunMissions(TrackManager& manager);
    void UpdateMissions(TrackManager& manager);
    bool AnyMissionComplete() const;
    // Pays the reward, replaces the mission with a new one at the end of the list, saves.
    void ClaimMission(MissionBase& mission);

    // The local best-score table.
    int GetScorePlace(int score) const;              // where the score would stand
    void InsertScore(int score, const std::string& name);  // keeps the best 10; no save

    // The best run, whose ghost a race runs against: loaded and saved with the profile under
    // its own key, reset by the data deletion. Null when none is kept.
    std::shared_ptr<const BestRun> bestRun() const { return m_BestRun; }
    // A finished run takes the best run's place when it beats it (and is small enough to
    // keep); it is then saved. Whether it did.
    bool OfferBestRun(std::shared_ptr<const BestRun> run);

    // The cloud.
    // Makes the profile if there is none, tops its missions up and loads it.
    static engine::Task<void> Create();
    // The player signed out: the profile goes, and the next Create makes a new one. Saves
    // still in flight keep the old one alive until they end.
    static void SignOut();
    // Loads the profile and the missions. A failed load is logged and leaves the starting
    // profile in memory; until a later load succeeds, saves are held back so that the stored
    // profile is not overwritten.
    engine::Task<void> Read();
    // After a failed load: loads again once the wait is over, 2 s after the failure and then
    // twice as long after each failure more, up to a minute. Called every frame with the
    // real seconds since start-up.
    void RetryLoadIfDue(double nowSeconds);
    // Whether the profile in memory is the player's stored one (or a reset the player asked
    // for), so that saves reach the cloud. False until the first load succeeds.
    bool isSynced() const { return m_CanWriteCloud; }
    // Writes the profile as it is now, in the background; returns at once. Saves reach the
    // cloud one at a time in the order they were made; a newer save that is still waiting
    // replaces an older one. A save belongs to the player the profile was loaded for: once
    // that player has signed out, what is still waiting is dropped, never sent for another.
    // A save lands only over the profile this one was loaded from: when another device saved
    // in between, the profile from there is loaded instead (what was done here since the last
    // save that landed is dropped; the saved profile of the other device is never
    // overwritten).
    void Save();
    // The starting profile (the data-deletion screen), written to the cloud.
    static void NewSave();

    // The service the profile is kept at; set once at start-up.
    static void UseCloudSave(std::shared_ptr<ICloudSave> cloud);
    // Completes once every save made so far has reached the cloud or failed.
    engine::Task<void> WaitForSaves();
    bool isSaving() const { return m_Sending; }

private:
    struct Snapshot {
        std::string account;  // the player it belongs to
        std::string gameData;
        std::string missions;
        bool replace = false;  // a reset the player asked for: written whatever is stored
        std::optional<std::string> bestRun;  // the best run's text, when it changed; empty: none
    };
    struct SavesIdle;

    // Back to the starting profile with three new missions, not saved (a failed load, NewSave).
    void ResetToStartingProfile();
    void RestoreMissions(const std::string& text);
    void RestoreBestRun(const std::string& text);
    engine::Task<void> SendSaves(std::shared_ptr<PlayerData> self);
    static bool StillSignedInAs(const ICloudSave& cloud, const std::string& account);

    static inline std::shared_ptr<PlayerData> s_Instance;
    static inline std::shared_ptr<ICloudSave> s_CloudSave;

    bool m_CanWriteCloud = false;  // the profile in memory came from a load (or the reset of NewSave)
    bool m_SaveHeld = false;       // a save was held back while m_CanWriteCloud was false
    std::string m_Account;         // the player the profile in memory was loaded for
    bool m_Loading = false;
    bool m_LoadFailed = false;     // the last load failed: the starting profile is in memory
    double m_LoadRetryDelay = 2.0;             // seconds until the next retry, once it is set
    std::optional<double> m_LoadRetryAt;       // when the next retry is due
    std::optional<std::string> m_UnreadableGameData;  // stored text that did not read; kept before it is replaced
    std::optional<Snapshot> m_PendingSave;  // the newest save not yet sent
    bool m_ReplaceNext = false;             // the next save is NewSave's
    bool m_Sending = false;
    std::vector<std::coroutine_handle<>> m_IdleWaiters;
    std::shared_ptr<const BestRun> m_BestRun;
    bool m_BestRunChanged = false;  // not yet in a save on its way
};

}  // namespace game
