#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "game/LeaderBoard/LeaderboardType.h"
#include "game/LeaderBoard/PlayerRecord.h"
#include "game/LeaderBoard/ScoreHandler.h"
#include "platform/services/AuthenticationService.h"
#include "platform/services/LeaderboardsService.h"
#include "platform/tamper/ProtectedValue.h"

namespace game {

class AddUserName;

// The player's own row with the rows around it, best first, and how many entries the board
// holds in all (so a screen knows whether more follow).
struct PlayerNeighbourhood {
    std::vector<PlayerRecord> rows;
    int total = 0;
};

// The game's one client of the three online boards: the player's own value on each, their
// own entries, the posts at the end of a run (with the player's contact details as metadata,
// which the service keeps private), the top entries the board screens show, and the rows
// those screens fill. Every call needs a signed-in player; the service knows them by the
// session. Everything runs on the main thread; the operations in flight check that the
// client still exists each time they resume.
class LeaderboardManager : public engine::Component {
public:
    using BoardList = std::optional<std::vector<PlayerRecord>>;

    static constexpr const char* k_Tier = "normal";
    static constexpr const char* k_EmailKey = "Email";
    static constexpr const char* k_InstagramKey = "Instagram";

    // The live client; null while there is none.
    static LeaderboardManager* instance() { return s_Instance.Get(); }

    // Whether the device reports a network; the server is not asked.
    bool CheckForInternet() const;
    // The player's own values, then the three boards. Marks the client initialised first,
    // whatever follows; stops early without a network or before a name was entered.
    engine::Task<void> InitializatingLeaderBoard();  // (sic)
    // The top `entriesToTake` entries of a board's "normal" tier, best first, and whether a
    // page came back.
    engine::Task<std::pair<BoardList, bool>> GetLeaderBoardData(std::string id);
    // The player's own entry. When the service has none (never posted, or the board was
    // emptied), the weekly and diamond values go back to 0, a zero entry is posted so the
    // player stands on the board again, and nothing is returned.
    engine::Task<std::optional<PlayerRecord>> GetPlayerScore(std::string id, LeaderboardType type);
    // The player's row on a board's "normal" tier with `around` rows above and below it, in
    // one request; nothing when the player has no entry there. Other failures pass on.
    engine::Task<std::optional<PlayerNeighbourhood>> GetPlayerNeighbours(std::string id, int around);
    // Posts one score with the contact details as metadata.
    engine::Task<void> AddNewPlayerEntry(std::string id, platform::ProtectedDouble score, std::string email,
                                         std::string instagram);
    // The log of the run that just ended (RunLog::Write) and its score: the all-time and weekly
    // posts of that score carry it, so that the server can replay the run before the score
    // counts. The diamond value spans many runs and goes without.
    void SetLastRunLog(std::string runLog, double score);
    // Post the player's value on each board with the profile's contact details; the diamond
    // post reloads the diamond board too.
    engine::Task<void> UpdateMainBoardScore();
    engine::Task<void> UpdateWeeklyBoardScore();
    engine::Task<void> UpdateDiamondBoardScore();
    // Makes `count` hidden copies of the row template under `container`.
    void Populate(int count, engine::Template& rowTemplate, engine::GameObject& container);

    // The board id of a kind, and the list and loaded flag the client keeps for it.
    const std::string& BoardId(LeaderboardType type) const;
    const BoardList& Players(LeaderboardType type) const;
    // Stores a load's result in the board's list and flag.
    void Store(LeaderboardType type, std::pair<BoardList, bool> loaded);

    // Configuration.
    int entriesToTake = 100;  // entries loaded per board, and rows made per board screen
    int miniBoardCount = 3;   // rows made for the small board
    int neighbourCount = 1;   // rows shown above and below the player's own when outside the top
    std::string mainLeaderboardId = "Tarnwick";
    std::string weeklyLeaderboardId = "Weekly_Leaderboard";
    std::string diamondLeaderboardId = "Diamonds_Leaderboard";
    engine::Handle<engine::GameObject> mainBoardContainer;
    engine::Handle<engine::GameObject> weeklyBoardContainer;
    engine::Handle<engine::GameObject> diamondBoardContainer;
    engine::Handle<engine::GameObject> miniBoardContainer;
    engine::Template* boardRowTemplate = nullptr;
    engine::Template* miniBoardRowTemplate = nullptr;
    engine::Handle<engine::GameObject> inputNameUIPanel;  // the name-entry panel
    engine::Handle<AddUserName> userNamePanel;
    // The services the client talks to; the game's own when left null (tests give a device's).
    platform::LeaderboardsService* leaderboards = nullptr;
    platform::AuthenticationService* authentication = nullptr;

    // State.
    bool isMainDataLoaded = false;
    bool isWeeklyDataLoaded = false;
    bool isDiamondDataLoaded = false;
    bool isLeaderBoardInitialized = false;
    BoardList MainBoardPlayers;
    BoardList WeeklyBoardPlayers;
    BoardList DiamondBoardPlayers;
    ScoreHandler boardsScore;  // made afresh when the client starts

    platform::LeaderboardsService& Leaderboards() const;
    platform::AuthenticationService& Authentication() const;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    engine::Task<void> PostScore(std::string id, double score, std::string email, std::string instagram,
                                 std::string runLog = {});
    // The last run's log when `score` is that run's, else nothing.
    std::string RunLogFor(double score) const;
    // The profile's contact details, empty without a profile.
    static std::pair<std::string, std::string> ProfileContact();

    std::string m_LastRunLog;
    double m_LastRunScore = 0;

    static inline engine::Handle<LeaderboardManager> s_Instance;
};

}  // namespace game
