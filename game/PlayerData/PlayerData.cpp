#include "game/PlayerData/PlayerData.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/async/MainThreadQueue.h"
#include "engine/base/Saturating.h"
#include "platform/services/ServiceExceptions.h"
#include "engine/core/Random.h"
#include "engine/log/Log.h"
#include "game/Characters/CharacterDatabase.h"
#include "game/PlayerData/SaveDocument.h"

namespace game {

namespace {

constexpr size_t k_MissionCount = 3;
constexpr size_t k_MaxHighscores = 10;
constexpr double k_FirstLoadRetryDelay = 2.0;     // seconds
constexpr double k_LongestLoadRetryDelay = 60.0;  // seconds

bool IsStockKind(ConsumableType type) { return type > ConsumableType::NONE && type < ConsumableType::MAX_COUNT; }

// Built outside the coroutines: g++ 12 cannot keep a braced list alive across co_await.
std::set<std::string> Keys(const char* key) { return {key}; }
std::map<std::string, std::string> Items(const char* key, std::string value) { return {{key, std::move(value)}}; }

std::shared_ptr<ICloudSave> RequireCloud(const std::shared_ptr<ICloudSave>& cloud) {
    if (!cloud) throw platform::CloudSaveException(0, "no cloud save service is set up");
    return cloud;
}

}  // namespace

// ---- Power-ups -------------------------------------------------------------------------

void PlayerData::Consume(ConsumableType type) {
    auto owned = gameData.consumables.find(type);
    if (owned == gameData.consumables.end()) return;
    // The last unit takes the entry with it; a count never goes below zero.
    if (owned->second <= 1)
        gameData.consumables.erase(owned);
    else
        --owned->second;
    Save();
}

void PlayerData::Add(ConsumableType type) {
    if (!IsStockKind(type)) {
        engine::Log::Warning("Ignoring the purchase of a power-up that does not exist: " +
                             std::to_string(static_cast<int>(type)));
        return;
    }
    int32_t& count = gameData.consumables[type];
    count = engine::SaturatingAdd(count, 1);  // stock never wraps around
    Save();
}

// ---- Owned items -----------------------------------------------------------------------

void PlayerData::AddCharacter(const std::string& name) { gameData.characters.push_back(name); }
void PlayerData::AddTheme(const std::string& name) { gameData.themes.push_back(name); }
void PlayerData::AddHeadAccessory(const std::string& name) { gameData.characterHeadAccessories.push_back(name); }
void PlayerData::AddNeckAccessory(const std::string& name) { gameData.characterNeckAccessories.push_back(name); }
void PlayerData::AddHandAccessory(const std::string& name) { gameData.characterHandAccessories.push_back(name); }

// ---- Missions --------------------------------------------------------------------------

void PlayerData::CheckMissionsCount() {
    while (missions.size() < k_MissionCount) AddMission();
}

void PlayerData::AddMission() {
    auto type = static_cast<MissionType>(engine::Random::Range(0, static_cast<int>(MissionType::MAX)));
    auto mission = MissionBase::GetNewMissionFromType(type);
    mission->Created();
    missions.push_back(std::move(mission));
}

void PlayerData::StartRunMissions(TrackManager& manager) {
    for (size_t i = 0; i < missions.size(); ++i) missions[i]->RunStart(manager);
}

void PlayerData::UpdateMissions(TrackManager& manager) {
    for (size_t i = 0; i < missions.size(); ++i) missions[i]->Update(manager);
}

bool PlayerData::AnyMissionComplete() const {
    return std::any_of(missions.begin(), missions.end(), [](const auto& mission) { return mission->isComplete(); });
}

void PlayerData::ClaimMission(MissionBase& mission) {
    auto held = std::find_if(missions.begin(), missions.end(), [&](const auto& m) { return m.get() == &mission; });
    // A mission that is no longer held (claimed already, or replaced by a load) pays nothing.
    if (held == missions.end()) {
        engine::Log::Warning("Ignoring the claim of a mission the profile does not hold: " + mission.GetMissionDesc());
        return;
    }
    gameData.premium = engine::SaturatingAdd(gameData.premium, std::max(mission.reward, 0));
    missions.erase(held);
    CheckMissionsCount();
    Save();
}

// ---- High scores -----------------------------------------------------------------------

int PlayerData::GetScorePlace(int score) const {
    const HighscoreEntry probe{"", score};
    int low = 0;
    int high = static_cast<int>(gameData.highscores.size()) - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        const HighscoreEntry& entry = gameData.highscores[middle];
        if (entry.CompareTo(probe) == 0) return middle;
        if (entry.score > probe.score)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return low;
}

void PlayerData::InsertScore(int score, const std::string& name) {
    auto& table = gameData.highscores;
    table.insert(table.begin() + GetScorePlace(score), HighscoreEntry{name, score});
    while (table.size() > k_MaxHighscores) table.pop_back();
}

// ---- The cloud -------------------------------------------------------------------------

void PlayerData::UseCloudSave(std::shared_ptr<ICloudSave> cloud) { s_CloudSave = std::move(cloud); }

engine::Task<void> PlayerData::Create() {
    if (!s_Instance) {
        s_Instance = std::make_shared<PlayerData>();
        CharacterDatabase::Jugaar();
    }
    std::shared_ptr<PlayerData> profile = s_Instance;
    profile->CheckMissionsCount();
    co_await profile->Read();
}

void PlayerData::SignOut() { s_Instance.reset(); }

engine::Task<void> PlayerData::Read() {
    std::shared_ptr<PlayerData> self = shared_from_this();  // the profile outlives a sign-out during the load
    std::optional<std::string> failure;
    bool recordReplaced = false;
    std::string account;
    m_Loading = true;
    try {
        auto cloud = RequireCloud(s_CloudSave);
        account = cloud->AccountId();  // the loads below go out under this player's session
        auto stored = co_await cloud->LoadAsync(Keys(SaveDocument::k_GameDataKey));
        if (auto text = stored.find(SaveDocument::k_GameDataKey); text != stored.end()) {
            try {
                gameData = SaveDocument::ReadGameData(text->second);
            } catch (const UnreadableDocument&) {
                // Kept, so that the first save that replaces it copies it aside first.
                m_UnreadableGameData = text->second;
                throw;
            }
            m_UnreadableGameData.reset();
            recordReplaced = true;
        }

        auto storedMissions = co_await cloud->LoadAsync(Keys(SaveDocument::k_MissionsKey));
        if (auto text = storedMissions.find(SaveDocument::k_MissionsKey); text != storedMissions.end())
            RestoreMissions(text->second);

        auto storedBest = co_await cloud->LoadAsync(Keys(BestRun::k_CloudKey));
        if (auto text = storedBest.find(BestRun::k_CloudKey); text != storedBest.end()) RestoreBestRun(text->second);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    m_Loading = false;

    if (failure) {
        engine::Log::Error("Failed to load data from cloud: " + *failure);
        // The starting profile lets the player go on, but it must not replace the stored one.
        // A retry that fails again keeps what the player did on it meanwhile.
        m_CanWriteCloud = false;
        if (!std::exchange(m_LoadFailed, true)) ResetToStartingProfile();
        m_LoadRetryAt.reset();
        co_return;
    }

    m_CanWriteCloud = true;
    m_LoadFailed = false;
    m_LoadRetryDelay = k_FirstLoadRetryDelay;
    m_LoadRetryAt.reset();
    m_Account = std::move(account);
    if (std::exchange(m_SaveHeld, false)) {
        if (recordReplaced) {
            engine::Log::Info("The loaded profile replaces the one whose saves were held back; they are dropped.");
        } else {
            // Nothing was stored, so nothing can be overwritten: what the player did meanwhile is kept.
            Save();
        }
    }
}

void PlayerData::RetryLoadIfDue(double nowSeconds) {
    if (!m_LoadFailed || m_Loading) return;
    // The wait starts with the first call after the failure.
    if (!m_LoadRetryAt) {
        m_LoadRetryAt = nowSeconds + m_LoadRetryDelay;
        return;
    }
    if (nowSeconds < *m_LoadRetryAt) return;
    m_LoadRetryAt.reset();
    m_LoadRetryDelay = std::min(m_LoadRetryDelay * 2.0, k_LongestLoadRetryDelay);
    engine::Log::Info("Loading the profile from the cloud again");
    engine::FireAndForget(Read());
}

void PlayerData::RestoreMissions(const std::string& text) {
    try {
        auto stored = SaveDocument::ReadMissions(text);
        if (!stored) return;  // stored without kinds: the missions in memory stay
        missions = std::move(*stored);
        CheckMissionsCount();
    } catch (const UnreadableDocument& e) {
        engine::Log::Warning(std::string("Ignoring the stored missions: ") + e.what());
    }
}

void PlayerData::RestoreBestRun(const std::string& text) {
    m_BestRunChanged = false;
    m_BestRun.reset();
    if (text.empty()) return;  // deleted with the player's data
    auto stored = BestRun::Read(text);
    if (!stored) {
        // A best run that does not read is no run to race; the next best run replaces it.
        engine::Log::Warning("Ignoring the stored best run: " + stored.error());
        return;
    }
    m_BestRun = std::make_shared<const BestRun>(std::move(stored).value());
}

bool PlayerData::OfferBestRun(std::shared_ptr<const BestRun> run) {
    if (!run || !BestRun::Beats(*run, m_BestRun.get())) return false;
    if (run->Write().empty()) {
        engine::Log::Warning("The run is too long to be kept as the best run.");
        return false;
    }
    m_BestRun = std::move(run);
    m_BestRunChanged = true;
    Save();
    return true;
}

void PlayerData::Save() {
    if (!m_CanWriteCloud) {
        m_SaveHeld = true;
        engine::Log::Warning(
            "Profile not saved to cloud: it was not loaded from there, and saving it would replace the stored one.");
        return;
    }
    // The profile as it is now, for the player it was loaded for; a save that is still
    // waiting is superseded by this one.
    // A reset still waiting stays a reset when a later save takes its place.
    const bool replace = std::exchange(m_ReplaceNext, false) || (m_PendingSave && m_PendingSave->replace);
    // The best run goes only when it changed (it is the largest value by far); a save that
    // takes the place of one still waiting takes its best run along.
    std::optional<std::string> best = m_PendingSave ? std::move(m_PendingSave->bestRun) : std::nullopt;
    if (std::exchange(m_BestRunChanged, false)) best = m_BestRun ? m_BestRun->Write() : std::string();
    m_PendingSave = Snapshot{m_Account, SaveDocument::WriteGameData(gameData), SaveDocument::WriteMissions(missions),
                             replace, std::move(best)};
    if (m_Sending) return;
    m_Sending = true;
    engine::FireAndForget(SendSaves(shared_from_this()));
}

bool PlayerData::StillSignedInAs(const ICloudSave& cloud, const std::string& account) {
    if (cloud.AccountId() == account) return true;
    engine::Log::Warning("Profile save dropped: the player it belongs to is no longer signed in.");
    return false;
}

engine::Task<void> PlayerData::SendSaves([[maybe_unused]] std::shared_ptr<PlayerData> self) {
    // One save at a time, so an older snapshot can never arrive after a newer one. Each
    // request takes the session of whoever is signed in when it starts, so each one first
    // checks that this is still the player the save was made for.
    while (m_PendingSave) {
        Snapshot snapshot = std::move(*m_PendingSave);
        m_PendingSave.reset();
        std::optional<std::string> failure;
        bool savedElsewhere = false;
        try {
            auto cloud = RequireCloud(s_CloudSave);
            auto store = [&](std::map<std::string, std::string> items) {
                return snapshot.replace ? cloud->ReplaceAsync(std::move(items)) : cloud->SaveAsync(std::move(items));
            };
            if (m_UnreadableGameData) {
                if (!StillSignedInAs(*cloud, snapshot.account)) continue;
                co_await cloud->SaveAsync(Items(SaveDocument::k_UnreadableGameDataKey, *m_UnreadableGameData));
                m_UnreadableGameData.reset();
            }
            if (!StillSignedInAs(*cloud, snapshot.account)) continue;
            co_await store(Items(SaveDocument::k_GameDataKey, std::move(snapshot.gameData)));
            if (!StillSignedInAs(*cloud, snapshot.account)) continue;
            co_await store(Items(SaveDocument::k_MissionsKey, std::move(snapshot.missions)));
            if (snapshot.bestRun) {
                if (!StillSignedInAs(*cloud, snapshot.account)) continue;
                co_await store(Items(BestRun::k_CloudKey, *snapshot.bestRun));
                snapshot.bestRun.reset();
            }
        } catch (const platform::CloudSaveConflictException&) {
            savedElsewhere = true;
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown error";  // the loop must go on, or saving would stop for good
        }
        if (savedElsewhere) {
            // The stored profile is newer than the one in memory (another device saved it).
            // Merging two copies of coins and purchases has no right answer and overwriting
            // would throw the other device's confirmed save away, so the stored one wins: it
            // is loaded, and saves made until then are dropped with the copy they came from.
            engine::Log::Warning("The profile was saved on another device since it was loaded here; loading that one.");
            m_PendingSave.reset();
            m_CanWriteCloud = false;
            co_await Read();
        } else if (failure) {
            engine::Log::Error("Failed to save data to cloud: " + *failure);
            // The best run did not get there: the next save takes it again.
            if (snapshot.bestRun) m_BestRunChanged = true;
        } else {
            engine::Log::Info("Data saved to cloud successfully.");
        }
    }
    m_Sending = false;
    for (auto waiter : std::exchange(m_IdleWaiters, {}))
        engine::MainThreadQueue::Instance().Post([waiter] { waiter.resume(); });
}

struct PlayerData::SavesIdle {
    PlayerData& profile;
    bool await_ready() const noexcept { return !profile.m_Sending; }
    void await_suspend(std::coroutine_handle<> waiter) { profile.m_IdleWaiters.push_back(waiter); }
    void await_resume() const noexcept {}
};

engine::Task<void> PlayerData::WaitForSaves() {
    std::shared_ptr<PlayerData> self = shared_from_this();
    while (m_Sending) co_await SavesIdle{*this};
}

void PlayerData::NewSave() {
    if (!s_Instance) {
        engine::Log::Warning("There is no profile to reset");
        return;
    }
    s_Instance->ResetToStartingProfile();
    // A reset the player asked for replaces whatever is stored, for the player signed in now.
    s_Instance->m_CanWriteCloud = true;
    s_Instance->m_SaveHeld = false;
    s_Instance->m_LoadFailed = false;
    s_Instance->m_LoadRetryAt.reset();
    s_Instance->m_Account = s_CloudSave ? s_CloudSave->AccountId() : std::string();
    s_Instance->m_ReplaceNext = true;
    s_Instance->Save();
}

void PlayerData::ResetToStartingProfile() {
    GameData& data = gameData;
    data.mScore = data.wScore = data.dScore = 0;
    data.characters.clear();
    data.themes.clear();
    missions.clear();
    data.characterHeadAccessories.clear();
    data.characterNeckAccessories.clear();
    data.characterHandAccessories.clear();
    data.consumables.clear();
    data.usedTheme = 0;
    data.usedCharacter = 0;
    data.usedHeadAccessory = data.usedNeckAccessory = data.usedHandAccessory = -1;
    data.coins = 25000;
    data.premium = 0;
    data.characters.push_back("Quillan");
    data.themes.push_back("Day");
    data.ftueLevel = 0;
    data.rank = 0;
    CheckMissionsCount();
    // The best run goes with the rest; the stored one is overwritten by none.
    m_BestRun.reset();
    m_BestRunChanged = true;
}

}  // namespace game
