#pragma once

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "game/LeaderBoard/HighscoreUI.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/LeaderBoard/LeaderboardType.h"
#include "game/LeaderBoard/PlayerRecord.h"

namespace game {

// The screen of one board: its top rows, the player's own row marked "ME" (in the list when
// the player is among the rows, under it otherwise), and a loading panel while it loads.
// Each opening checks whether the weekly and diamond boards were emptied since the last look
// and reloads what is out of date.
class Leaderboard : public engine::Component {
public:
    static constexpr const char* k_LoadingText = "Loading...";
    static constexpr const char* k_NoInternetText = "No Internet!!!";
    static constexpr const char* k_OwnName = "ME";
    static constexpr const char* k_Gap = "\u2026";  // rows left out

    // Shows the screen and loads it; returns at once.
    void Open();
    // The opening itself, for whoever wants to wait for it. Any failure on the way is logged
    // and leaves the loading panel up.
    engine::Task<void> Load();
    void Close();
    // Fills the rows in child order from the records; rows beyond them stay hidden.
    void DisplayLeaderBoard(const std::vector<PlayerRecord>& records);
    void DisableAllChilds();  // (sic)
    // Fills the rows under `neighbourRoot` with the player's row and those around it, leaving
    // out the rows the list shows already, with a gap row where rows are left out above or
    // below; the own row under the list then stays hidden. False (nothing shown) when none of
    // the rows is below the list.
    bool DisplayNeighbours(const PlayerNeighbourhood& around, const std::string& ownPlayerId);

    // A score as the rows show it: the shortest text that reads back as the same number,
    // integral scores without decimals or group separators.
    static std::string ScoreText(double score);
    // A position with thousands separators: "1,205".
    static std::string PositionText(int position);

    // Configuration.
    engine::Handle<engine::GameObject> entriesRoot;  // the rows, used in child order
    engine::Handle<HighscoreUI> playerEntry;         // the own row shown under the list
    engine::Handle<engine::Text> loadingText;        // its parent object is the loading panel
    // Rows for the player's neighbours when the player is below the list, used in child
    // order; none: the own row alone shows the player's place.
    engine::Handle<engine::GameObject> neighbourRoot;
    glm::vec4 TextColor{1.0f, 1.0f, 1.0f, 1.0f};          // rows' text, and the base of their backgrounds
    glm::vec4 evenEntriesColor{1.0f, 1.0f, 1.0f, 0.08f};  // background of rows 0, 2, 4, ...
    glm::vec4 PlayerColor{0.95f, 0.65f, 0.1f, 0.6f};      // background of the own row (drawn opaque)
    LeaderboardType leaderboardType = LeaderboardType::Main;

    // State.
    bool isAvailable = false;  // the own entry was found among the rows
    int mRank = 0;             // the player's rank on each board, from 0, as last fetched
    int wRank = 0;
    int dRank = 0;

private:
    void FillRow(engine::GameObject& row, const PlayerRecord& record, bool own, bool even, const std::string& number);
    void HideNeighbours();
    void ShowLoadingPanel(bool shown);
    void SetStatus(const char* text);
    int StoredRank() const;

    int m_ListedRows = 0;  // rows the last DisplayLeaderBoard filled
};

}  // namespace game
