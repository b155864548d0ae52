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

namespace game {

class TrackManager;

// The owner of the player's profile for the whole process: the record and the current
// missions, loaded from and saved to the player's cloud storage. Everything runs on the main
// thread. Always held by a shared_ptr (`instance`), since saves in flight keep it alive.
class PlayerData : public std::enable_shared_from_this<PlayerData> {
public:
    // The profile of the process: null until Create, and again after signing out.
    static inline std::shared_ptr<PlayerData> instance;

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

    // The cloud.
    // Makes the profile if there is none, tops its missions up and loads it.
    static engine::Task<void> Create();
    // Loads the profile and the missions. A failed load is logged and leaves the starting
    // profile in memory; until a later load succeeds, saves are held back so that the stored
    // profile is not overwritten.
    engine::Task<void> Read();
    // Writes the profile as it is now, in the background; returns at once. Saves reach the
    // cloud one at a time in the order they were made; a newer save that is still waiting
    // replaces an older one.
    void Save();
    // The starting profile (the data-deletion screen), written to the cloud.
    static void NewSave();

    // The service the profile is kept at; set once at start-up.
    static void UseCloudSave(std::shared_ptr<ICloudSave> cloud);
    // Completes once every save made so far has reached the cloud or failed.
    engine::Task<void> WaitForSaves();
    bool IsSaving() const { return m_Sending; }

private:
    struct Snapshot {
        std::string gameData;
        std::string missions;
    };
    struct SavesIdle;

    // Steps 1 to 6 of the reset: the starting profile and three new missions, not saved.
    void ResetToStartingProfile();
    void RestoreMissions(const std::string& text);
    engine::Task<void> SendSaves(std::shared_ptr<PlayerData> self);

    static inline std::shared_ptr<ICloudSave> s_CloudSave;

    bool m_CanWriteCloud = false;  // the profile in memory came from a load (or the reset of NewSave)
    bool m_SaveHeld = false;       // a save was held back while m_CanWriteCloud was false
    std::optional<std::string> m_UnreadableGameData;  // stored text that did not read; kept before it is replaced
    std::optional<Snapshot> m_PendingSave;  // the newest save not yet sent
    bool m_Sending = false;
    std::vector<std::coroutine_handle<>> m_IdleWaiters;
};

}  // namespace game
