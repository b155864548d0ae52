/*
 * Loads one board and draws its screen. Open starts Load as a task; Load refreshes stale lists in
 * the shared LeaderboardManager, fetches the player's own entry, and then fills the rows through
 * DisplayLeaderBoard. When the player is not among those rows, DisplayNeighbours follows; it has
 * to come second, because it relies on the row count DisplayLeaderBoard leaves in m_ListedRows and
 * hides the own row that method shows. Load may outlive both the screen and the manager, so it
 * tests its handles to them after an await before touching either again.
 */
#include "game/LeaderBoard/Leaderboard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "engine/log/Log.h"
#include "engine/ui/Image.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

namespace {

const char* BoardTitle(LeaderboardType type) {
    switch (type) {
        case LeaderboardType::Weekly: return "Weekly Leaderboard";
        case LeaderboardType::Diamond: return "Diamond Leaderboard";
        case LeaderboardType::Main: break;
    }
    // Main leaves the switch to land here, so a value outside the enum gets a title too.
    return "Main Leaderboard";
}

void SetText(const engine::Handle<engine::Text>& text, std::string value) {
    // An unset or dead handle is skipped, so a row may lack some of its texts.
    if (engine::Text* shown = text.Get()) shown->text = std::move(value);
}

void SetColor(const engine::Handle<engine::Text>& text, const glm::vec4& color) {
    if (engine::Text* shown = text.Get()) shown->color = color;
}

// Counts hidden rows too: this is how many the list has room for, not how many are on screen.
size_t RowCount(const engine::Handle<engine::GameObject>& root) {
    const engine::GameObject* object = root.Get();
    return object ? object->children().size() : 0;
}

}  // namespace

std::string Leaderboard::ScoreText(double score) {
    // Whole numbers are printed as integers because to_chars on a double picks the shorter form:
    // 100000 would read "1e+05". The bound keeps the cast exact and within long long; isfinite
    // keeps out NaN and infinity, which cannot be cast.
    if (std::isfinite(score) && score == std::trunc(score) && std::fabs(score) < 1e15) {
        char digits[32];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(score));
        if (error == std::errc()) return std::string(digits, end);
    }
    char digits[64];
    // Fractions and very large values take the shortest form that reads back the same: 12.5 gives
    // "12.5".
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, score);
    return error == std::errc() ? std::string(digits, end) : std::string("0");
}

void Leaderboard::Open() { engine::FireAndForget(Load()); }

void Leaderboard::Close() { gameObject().SetActive(false); }

void Leaderboard::ShowLoadingPanel(bool shown) {
    if (engine::Text* text = loadingText.Get()) {
        // A text without a parent object is switched on and off by itself.
        engine::GameObject* panel = text->gameObject().parent();
        (panel ? *panel : text->gameObject()).SetActive(shown);
    }
}

void Leaderboard::SetStatus(const char* text) { SetText(loadingText, text); }

int Leaderboard::StoredRank() const {
    switch (leaderboardType) {
        case LeaderboardType::Weekly: return wRank;
        case LeaderboardType::Diamond: return dRank;
        case LeaderboardType::Main: break;
    }
    return mRank;
}

std::string Leaderboard::PositionText(int position) {
    std::string digits = std::to_string(position < 0 ? -position : position);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: for 1205, at i = 1 three
        // digits remain, giving "1,205". The i > 0 test stops "123" from starting with a comma.
        // The sign is added last so that it does not count as a digit.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return position < 0 ? "-" + grouped : grouped;
}

void Leaderboard::HideNeighbours() {
    if (engine::GameObject* root = neighbourRoot.Get())
        for (const auto& child : root->children()) child->SetActive(false);
}

bool Leaderboard::DisplayNeighbours(const PlayerNeighbourhood& around, const std::string& ownPlayerId) {
    // Hidden before the early returns, so that a false result leaves no rows of an earlier call on
    // screen.
    HideNeighbours();
    engine::GameObject* root = neighbourRoot.Get();
    if (!root) return false;
    // The list holds the ranks 0 to m_ListedRows - 1; only rows below it are shown again.
    std::vector<const PlayerRecord*> below;
    for (const auto& record : around.rows)
        if (record.rank >= m_ListedRows) below.push_back(&record);
    // Past this point front() and back() below have a record to read.
    if (below.empty()) return false;
    const auto& rows = root->children();
    size_t next = 0;
    // Uses up the next free row as a gap marker. Rows are reused, so the name, score and
    // background of an earlier record are cleared; with no row left it does nothing.
    auto gap = [&] {
        if (next >= rows.size()) return;
        engine::GameObject& row = *rows[next++];
        row.SetName("Gap");
        if (HighscoreUI* ui = row.GetComponent<HighscoreUI>()) {
            SetText(ui->number, k_Gap);
            SetText(ui->playerName, "");
            SetText(ui->score, "");
            SetColor(ui->number, TextColor);
        }
        if (engine::Image* background = row.GetComponent<engine::Image>())
            background->color = {TextColor.r, TextColor.g, TextColor.b, 0.0f};
        row.SetActive(true);
    };
    // With 50 listed rows (ranks 0 to 49), a first neighbour of rank 50 follows on directly, while
    // rank 52 gets a gap. In the same way a last rank of 56 on a board of 100 gets a gap after it,
    // and on a board of 57 none. Both tests rely on the records being in rank order.
    if (below.front()->rank > m_ListedRows) gap();
    for (const PlayerRecord* record : below) {
        if (next >= rows.size()) break;
        // The stripe follows the rank, not the row index, so a gap row does not shift the pattern.
        FillRow(*rows[next++], *record, record->playerId == ownPlayerId, record->rank % 2 == 0,
                PositionText(record->rank + 1));
    }
    if (below.back()->rank + 1 < around.total) gap();
    if (HighscoreUI* own = playerEntry.Get()) own->gameObject().SetActive(false);
    return true;
}

void Leaderboard::DisableAllChilds() {
    if (engine::GameObject* root = entriesRoot.Get())
        for (const auto& child : root->children()) child->SetActive(false);
}

engine::Task<void> Leaderboard::Load() {
    engine::Handle<Leaderboard> self(this);
    ShowLoadingPanel(true);
    SetStatus(k_LoadingText);
    // DisplayLeaderBoard only ever sets this to true. Left over from an earlier opening, it would
    // keep both the own row and the neighbours from showing.
    isAvailable = false;
    if (HighscoreUI* own = playerEntry.Get()) own->gameObject().SetActive(false);
    gameObject().SetActive(true);

    LeaderboardManager* client = LeaderboardManager::instance();
    if (!client) {
        engine::Log::Error("The leaderboard screen opened without a leaderboard client");
        co_return;
    }
    if (!client->CheckForInternet()) {
        // Rows of an earlier opening are hidden, so that only the message is left on the panel.
        DisableAllChilds();
        SetStatus(k_NoInternetText);
        co_return;
    }
    engine::Handle<LeaderboardManager> manager(client);
    std::optional<PlayerNeighbourhood> neighbours;
    std::string ownPlayerId;
    try {
        engine::Log::Info("if run");
        // The flag goes up when initialization begins, not when it ends, so one still under way is
        // not waited for here; the loaded flags below decide what this opening fetches itself.
        if (!client->isLeaderBoardInitialized) {
            engine::Log::Info("BOOL val False ReAUthen");
            co_await client->InitializatingLeaderBoard();
            if (!self || !manager) co_return;
        }
        // Whether the service emptied the weekly or the diamond board since the last look: an
        // emptied board has no entry of the player, and asking makes a zero one.
        engine::Log::Info("before checking weekly leaderboard reset or not");
        auto weekly = co_await manager->GetPlayerScore(manager->weeklyLeaderboardId, LeaderboardType::Weekly);
        if (!self || !manager) co_return;
        engine::Log::Info("before checking Diamond leaderboard reset or not");
        auto diamond = co_await manager->GetPlayerScore(manager->diamondLeaderboardId, LeaderboardType::Diamond);
        if (!self || !manager) co_return;
        // A list that a miss below marked stale is loaded again too.
        if (!weekly || !manager->isWeeklyDataLoaded) {
            auto loaded = co_await manager->GetLeaderBoardData(manager->weeklyLeaderboardId);
            if (!self || !manager) co_return;
            manager->Store(LeaderboardType::Weekly, std::move(loaded));
        }
        if (!diamond || !manager->isDiamondDataLoaded) {
            auto loaded = co_await manager->GetLeaderBoardData(manager->diamondLeaderboardId);
            if (!self || !manager) co_return;
            manager->Store(LeaderboardType::Diamond, std::move(loaded));
        }
        // A run that raised the best score made the main and weekly lists stale.
        if (manager->isLeaderBoardInitialized && !manager->isMainDataLoaded) {
            engine::Log::Info("after checking weekly leaderboard reset or not");
            auto main = co_await manager->GetLeaderBoardData(manager->mainLeaderboardId);
            if (!self || !manager) co_return;
            manager->Store(LeaderboardType::Main, std::move(main));
            // The main flag speaks for both lists here: the weekly one is fetched again even if
            // its own flag is up.
            auto week = co_await manager->GetLeaderBoardData(manager->weeklyLeaderboardId);
            if (!self || !manager) co_return;
            manager->Store(LeaderboardType::Weekly, std::move(week));
        }
        // The player's rank on this board; asked as the main kind so that a miss resets no value.
        auto own = co_await manager->GetPlayerScore(manager->BoardId(leaderboardType), LeaderboardType::Main);
        if (!self || !manager) co_return;
        if (!own) {
            // The player stands on the board now with a zero entry, which the list does not
            // hold yet: the next opening loads it again.
            if (leaderboardType == LeaderboardType::Main) manager->isMainDataLoaded = false;
            if (leaderboardType == LeaderboardType::Weekly) manager->isWeeklyDataLoaded = false;
            if (leaderboardType == LeaderboardType::Diamond) manager->isDiamondDataLoaded = false;
            engine::Log::Warning(std::string("No entry of the player came back for the ") + BoardTitle(leaderboardType));
            co_return;
        }
        // Kept per board for StoredRank, which numbers the own row under the list.
        if (leaderboardType == LeaderboardType::Main) mRank = own->rank;
        if (leaderboardType == LeaderboardType::Weekly) wRank = own->rank;
        if (leaderboardType == LeaderboardType::Diamond) dRank = own->rank;
        ownPlayerId = own->playerId;
        // Below the rows the list can show: the rows around the player, in one request. Without
        // them the own row alone says where the player stands.
        const auto& listed = manager->Players(leaderboardType);
        // The list ends at the smaller of records and rows: with 50 records and 20 rows, rank 19
        // is the last one shown and rank 20 is the first to need neighbours.
        const size_t shown = std::min(listed ? listed->size() : 0, RowCount(entriesRoot));
        if (neighbourRoot.Get() && static_cast<size_t>(own->rank) >= shown) {
            // Caught here so that a failed request costs only the neighbours; the outer handler
            // would give up the whole screen.
            try {
                neighbours = co_await manager->GetPlayerNeighbours(manager->BoardId(leaderboardType),
                                                                   manager->neighbourCount);
            } catch (const std::exception& error) {
                engine::Log::Warning(std::string("The rows around the player did not load: ") + error.what());
            }
            if (!self || !manager) co_return;
        }
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The leaderboard did not load: ") + error.what());
        co_return;
    }
    // Rows are hidden before filling, since the new list may be shorter than the one shown before.
    DisableAllChilds();
    engine::Log::Warning(BoardTitle(leaderboardType));
    const auto& players = manager->Players(leaderboardType);
    DisplayLeaderBoard(players ? *players : std::vector<PlayerRecord>{});
    // The list may be older than the rank just fetched, so the player can still be found among its
    // rows. Then the fetched neighbours are not used.
    if (!isAvailable && neighbours) DisplayNeighbours(*neighbours, ownPlayerId);
    // Reached only when the load went through; the early exits above leave the panel up.
    ShowLoadingPanel(false);
}

// Paints a reused row from scratch, so both branches set the background: a row that was the
// player's last time must lose that colour when it now holds someone else.
void Leaderboard::FillRow(engine::GameObject& row, const PlayerRecord& record, bool own, bool even,
                          const std::string& number) {
    HighscoreUI* ui = row.GetComponent<HighscoreUI>();
    engine::Image* background = row.GetComponent<engine::Image>();
    row.SetName(record.playerName);
    if (ui) {
        SetText(ui->number, number);
        SetText(ui->playerName, record.playerName);
        SetText(ui->score, ScoreText(record.score.Get()));
    }
    if (own) {
        if (background) background->color = {PlayerColor.r, PlayerColor.g, PlayerColor.b, 1.0f};
        // Replaces the record's name written above.
        if (ui) SetText(ui->playerName, k_OwnName);
    } else {
        if (background) background->color = {TextColor.r, TextColor.g, TextColor.b, 0.0f};
        if (ui) {
            SetColor(ui->number, TextColor);
            SetColor(ui->playerName, TextColor);
            SetColor(ui->score, TextColor);
        }
        // Has to follow the transparent reset above, which would wipe the stripe out.
        if (background && even) background->color = evenEntriesColor;
    }
    row.SetActive(true);
}

// Fills as many rows as there are both rows and records, and notes whether one of them is the
// player's. If none is, the own row under the list is filled from values kept in memory.
void Leaderboard::DisplayLeaderBoard(const std::vector<PlayerRecord>& records) {
    const PlayerData* profile = PlayerData::instance();
    m_ListedRows = 0;
    HideNeighbours();
    if (engine::GameObject* root = entriesRoot.Get()) {
        const auto& rows = root->children();
        for (size_t i = 0; i < rows.size() && i < records.size(); ++i) {
            const PlayerRecord& record = records[i];
            // The list knows the player by the name in the profile; without a profile no row
            // counts as the own one.
            const bool own = profile && record.playerName == profile->gameData.previousName;
            if (own) isAvailable = true;
            FillRow(*rows[i], record, own, i % 2 == 0, std::to_string(record.rank + 1));
            ++m_ListedRows;
        }
    }
    if (isAvailable) return;
    HighscoreUI* own = playerEntry.Get();
    LeaderboardManager* client = LeaderboardManager::instance();
    if (!own) return;
    double value = 0.0;
    if (client) {
        const ScoreHandler& scores = client->boardsScore;
        value = leaderboardType == LeaderboardType::Weekly    ? scores.WeekBoardScore.Get()
                : leaderboardType == LeaderboardType::Diamond ? scores.DiamondBoardScore.Get()
                                                              : scores.MainBoardScore.Get();
    }
    // Ranks count from 0, so a stored 1204 shows as "1205", without the separator that neighbour
    // rows get.
    SetText(own->number, std::to_string(StoredRank() + 1));
    SetText(own->playerName, k_OwnName);
    SetText(own->score, ScoreText(value));
    own->gameObject().SetActive(true);
}

}  // namespace game
