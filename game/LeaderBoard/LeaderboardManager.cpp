/*
 * Holds the client side of the three boards: their lists, the flags saying which lists are loaded,
 * and the player's own scores. On start it creates hidden rows, then fetches the own scores and
 * after them the lists. Screens find a board through BoardId and Players and hand fresh lists back
 * through Store. The update methods post what boardsScore holds, so a new score must be put there
 * first. Tasks that use members after an await keep a handle to this object and stop once it is
 * gone.
 */
#include "game/LeaderBoard/LeaderboardManager.h"

#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/LeaderBoard/Leaderboard.h"
#include "game/PlayerData/PlayerData.h"
#include "platform/services/ServiceExceptions.h"

namespace game {

bool LeaderboardManager::CheckForInternet() const { return engine::Device::Instance().Network().IsReachable(); }

// A service set on this object takes the place of the platform's shared one; Authentication works
// the same way.
platform::LeaderboardsService& LeaderboardManager::Leaderboards() const {
    return leaderboards ? *leaderboards : platform::LeaderboardsService::Instance();
}

platform::AuthenticationService& LeaderboardManager::Authentication() const {
    return authentication ? *authentication : platform::AuthenticationService::Instance();
}

void LeaderboardManager::OnCreate() {
    if (LeaderboardManager* live = s_Instance.Get(); live && live != this) {
        // The game scene's client is already there: this one goes.
        world().Destroy(gameObject());
        // Returns before the assignment below, so a duplicate does not become the instance.
        return;
    }
    s_Instance = this;
}

void LeaderboardManager::OnDestroy() {
    // A duplicate that was turned away is destroyed too, and must not clear the handle to the live
    // client.
    if (s_Instance.Get() == this) s_Instance.Reset();
}

void LeaderboardManager::OnStart() {
    boardsScore = ScoreHandler{};
    if (boardRowTemplate) {
        for (const auto& container : {mainBoardContainer, weeklyBoardContainer, diamondBoardContainer})
            if (engine::GameObject* parent = container.Get()) Populate(entriesToTake, *boardRowTemplate, *parent);
    }
    if (miniBoardRowTemplate)
        if (engine::GameObject* parent = miniBoardContainer.Get()) Populate(miniBoardCount, *miniBoardRowTemplate, *parent);
    engine::FireAndForget(InitializatingLeaderBoard());
}

// Rows start hidden because a screen shows just the ones it fills. Rows already in the container
// are not counted, so a second call would add another `count`.
void LeaderboardManager::Populate(int count, engine::Template& rowTemplate, engine::GameObject& container) {
    for (int i = 0; i < count; ++i) rowTemplate.Instantiate(&container).SetActive(false);
}

const std::string& LeaderboardManager::BoardId(LeaderboardType type) const {
    switch (type) {
        case LeaderboardType::Weekly: return weeklyLeaderboardId;
        case LeaderboardType::Diamond: return diamondLeaderboardId;
        case LeaderboardType::Main: break;
    }
    return mainLeaderboardId;
}

// Gives the member itself, not a copy. A later Store replaces its contents, so fetch it again
// after an await instead of keeping a reference into the list.
const LeaderboardManager::BoardList& LeaderboardManager::Players(LeaderboardType type) const {
    switch (type) {
        case LeaderboardType::Weekly: return WeeklyBoardPlayers;
        case LeaderboardType::Diamond: return DiamondBoardPlayers;
        case LeaderboardType::Main: break;
    }
    return MainBoardPlayers;
}

// List and flag change together, so a raised flag goes with the list that was loaded.
void LeaderboardManager::Store(LeaderboardType type, std::pair<BoardList, bool> loaded) {
    switch (type) {
        case LeaderboardType::Main:
            MainBoardPlayers = std::move(loaded.first);
            isMainDataLoaded = loaded.second;
            break;
        case LeaderboardType::Weekly:
            WeeklyBoardPlayers = std::move(loaded.first);
            isWeeklyDataLoaded = loaded.second;
            break;
        case LeaderboardType::Diamond:
            DiamondBoardPlayers = std::move(loaded.first);
            isDiamondDataLoaded = loaded.second;
            break;
    }
}

// Without a profile both strings are empty, and posts go out with empty contact fields.
std::pair<std::string, std::string> LeaderboardManager::ProfileContact() {
    if (PlayerData* profile = PlayerData::instance()) return {profile->gameData.email, profile->gameData.instagram};
    return {};
}

// The id is taken by value, since the task may be suspended after the caller's string is gone. A
// failed request leaves as an exception, so the flag in the result is true whenever there is a
// result.
engine::Task<std::pair<LeaderboardManager::BoardList, bool>> LeaderboardManager::GetLeaderBoardData(std::string id) {
    auto page = co_await Leaderboards().GetScoresByTierAsync(id, k_Tier, 0, entriesToTake);
    std::vector<PlayerRecord> records;
    records.reserve(page.results.size());
    for (const auto& entry : page.results)
        records.push_back(PlayerRecord{entry.playerId, entry.playerName, entry.rank, entry.score});
    co_return std::pair<BoardList, bool>{std::move(records), true};
}

// Fetches the player's entry, and on a miss creates one with score 0. It still returns nullopt
// then, which tells the caller that lists loaded earlier lack the new entry.
engine::Task<std::optional<PlayerRecord>> LeaderboardManager::GetPlayerScore(std::string id, LeaderboardType type) {
    engine::Handle<LeaderboardManager> self(this);
    bool missing = false;
    std::optional<PlayerRecord> found;
    try {
        auto entry = co_await Leaderboards().GetPlayerScoreAsync(id);
        found = PlayerRecord{entry.playerId, entry.playerName, entry.rank, entry.score};
    } catch (const platform::LeaderboardException& error) {
        // No entry: never posted, or the service emptied the board since.
        engine::Log::Warning("No entry of the player on " + id + ": " + error.what());
        // Only noted here: C++ does not allow co_await inside a catch handler, so the zero entry
        // is posted after it.
        missing = true;
    }
    if (!missing) co_return found;
    if (!self) co_return std::nullopt;
    // The type decides which value in memory is zeroed; Main zeroes none, so a caller can ask
    // about a board under that type and keep its value.
    if (type == LeaderboardType::Diamond) boardsScore.DiamondBoardScore = 0.0;
    if (type == LeaderboardType::Weekly) boardsScore.WeekBoardScore = 0.0;
    if (PlayerData* profile = PlayerData::instance()) profile->Save();
    auto [email, instagram] = ProfileContact();
    co_await AddNewPlayerEntry(id, 0.0, email, instagram);
    co_return std::nullopt;
}

engine::Task<std::optional<PlayerNeighbourhood>> LeaderboardManager::GetPlayerNeighbours(std::string id,
                                                                                         int around) {
    platform::LeaderboardScoresPage page;
    try {
        page = co_await Leaderboards().GetPlayerRangeByTierAsync(id, k_Tier, around);
    } catch (const platform::LeaderboardException& error) {
        // Code 404 means there are no rows to show and gives nullopt; other errors go on to the
        // caller.
        if (error.code() != 404) throw;
        co_return std::nullopt;
    }
    // The board's total goes along so that the screen can tell whether rows follow the last
    // neighbour.
    PlayerNeighbourhood found{{}, page.total};
    found.rows.reserve(page.results.size());
    for (const auto& entry : page.results)
        found.rows.push_back(PlayerRecord{entry.playerId, entry.playerName, entry.rank, entry.score});
    co_return found;
}

engine::Task<void> LeaderboardManager::AddNewPlayerEntry(std::string id, platform::ProtectedDouble score,
                                                         std::string email, std::string instagram) {
    co_await PostScore(std::move(id), score.Get(), std::move(email), std::move(instagram));
}

engine::Task<void> LeaderboardManager::PostScore(std::string id, double score, std::string email,
                                                 std::string instagram, std::string runLog) {
    platform::LeaderboardsService::Metadata metadata{{k_EmailKey, std::move(email)},
                                                     {k_InstagramKey, std::move(instagram)}};
    co_await Leaderboards().AddPlayerScoreAsync(std::move(id), score, std::move(metadata), std::move(runLog));
}

// Log and score are stored as a pair, because RunLogFor hands out the log only for this score.
void LeaderboardManager::SetLastRunLog(std::string runLog, double score) {
    m_LastRunLog = std::move(runLog);
    m_LastRunScore = score;
}

// Keeps a log from being sent with a score it does not belong to. After a run of 812, a board
// whose value is 812 gets the log, while one still holding 950 from an earlier run gets an empty
// string.
std::string LeaderboardManager::RunLogFor(double score) const {
    return !m_LastRunLog.empty() && score == m_LastRunScore ? m_LastRunLog : std::string();
}

engine::Task<void> LeaderboardManager::UpdateMainBoardScore() {
    auto [email, instagram] = ProfileContact();
    // Read once, so that the score posted and the one the log is looked up for are the same.
    const double score = boardsScore.MainBoardScore.Get();
    co_await PostScore(mainLeaderboardId, score, email, instagram, RunLogFor(score));
}

engine::Task<void> LeaderboardManager::UpdateWeeklyBoardScore() {
    auto [email, instagram] = ProfileContact();
    const double score = boardsScore.WeekBoardScore.Get();
    co_await PostScore(weeklyLeaderboardId, score, email, instagram, RunLogFor(score));
}

engine::Task<void> LeaderboardManager::UpdateDiamondBoardScore() {
    engine::Handle<LeaderboardManager> self(this);
    auto [email, instagram] = ProfileContact();
    // Posted without a run log, unlike the main and weekly scores.
    co_await PostScore(diamondLeaderboardId, boardsScore.DiamondBoardScore.Get(), email, instagram);
    if (!self) co_return;
    // Loaded after the post, so that the list can include the new score. If either request throws,
    // the stored list stays as it was.
    auto loaded = co_await GetLeaderBoardData(diamondLeaderboardId);
    if (self) Store(LeaderboardType::Diamond, std::move(loaded));
}

engine::Task<void> LeaderboardManager::InitializatingLeaderBoard() {
    engine::Handle<LeaderboardManager> self(this);
    // Raised before the first await, so that a screen opened meanwhile does not start a second
    // initialization. It stays up even if the check below ends the task.
    isLeaderBoardInitialized = true;
    PlayerData* profile = PlayerData::instance();
    // Checked ahead of the requests because GetPlayerScore does more than read: on a miss it posts
    // an entry with the profile's contact data.
    if (!CheckForInternet() || !profile || !profile->gameData.inputNameDone) co_return;

    // The player's own values: an entry that came back replaces the value in memory.
    for (LeaderboardType type : {LeaderboardType::Main, LeaderboardType::Weekly, LeaderboardType::Diamond}) {
        std::optional<PlayerRecord> own = co_await GetPlayerScore(BoardId(type), type);
        if (!self) co_return;
        // On a miss GetPlayerScore has already dealt with the value in memory and posted the zero
        // entry.
        if (!own) continue;
        const double score = own->score.Get();
        if (type == LeaderboardType::Main) boardsScore.MainBoardScore = score;
        if (type == LeaderboardType::Weekly) boardsScore.WeekBoardScore = score;
        if (type == LeaderboardType::Diamond) boardsScore.DiamondBoardScore = score;
    }
    // A second pass, so that zero entries posted during the first can already be in the lists.
    for (LeaderboardType type : {LeaderboardType::Main, LeaderboardType::Weekly, LeaderboardType::Diamond}) {
        auto loaded = co_await GetLeaderBoardData(BoardId(type));
        if (!self) co_return;
        Store(type, std::move(loaded));
    }
    engine::Log::Info("MainScore: " + Leaderboard::ScoreText(boardsScore.MainBoardScore.Get()));
    engine::Log::Info("weeklyScore: " + Leaderboard::ScoreText(boardsScore.WeekBoardScore.Get()));
    engine::Log::Info("diamondScore: " + Leaderboard::ScoreText(boardsScore.DiamondBoardScore.Get()));
}

}  // namespace game
