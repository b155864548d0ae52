#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/Accounts/AddUserName.h"
#include "game/Accounts/EditAccountPassword.h"
#include "game/Accounts/EditCredential.h"
#include "game/LeaderBoard/HighlightLeaderBoardButton.h"
#include "game/LeaderBoard/Leaderboard.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/LeaderBoard/MiniLeaderboard.h"

namespace game::scenes {

// The services the client and the screens use; the game's own where null (tests give a
// device's).
struct LeaderboardScreenServices {
    platform::LeaderboardsService* leaderboards = nullptr;
    platform::AuthenticationService* authentication = nullptr;
};

// The leaderboard client and the screens around it, laid out for a portrait phone on a canvas
// of their own above the game's: the board screen (a tab for each board, each tab opening its
// board), the small board of the results screen, the name-entry panel and the account screens
// (contact details, and the password behind them). The game scene assembles them once; the
// handles say where everything is.
class LeaderboardScreens {
public:
    static LeaderboardScreens Build(engine::World& world, LeaderboardScreenServices services = {});

    // Opening and closing. The board screen opens on the all-time board.
    void OpenBoards() const;
    void OpenBoard(LeaderboardType type) const;  // one tab, highlighted, its board loading
    void CloseBoards() const;
    void OpenMiniBoard() const;
    void CloseMiniBoard() const;
    void OpenAccount() const;
    void OpenPassword() const;
    // The name entry stands the game still until it is done with (as the loadout does).
    void OpenNameEntry() const;
    // Whether any of the screens is up (so that the run's keys leave it alone).
    bool AnyOpen() const;

    engine::Handle<engine::GameObject> canvas;
    engine::Handle<LeaderboardManager> client;
    engine::Handle<engine::GameObject> boardScreen;  // the tabs and the three boards
    engine::Handle<HighlightLeaderBoardButton> tabs;
    engine::Handle<Leaderboard> mainBoard;
    engine::Handle<Leaderboard> weeklyBoard;
    engine::Handle<Leaderboard> diamondBoard;
    engine::Handle<engine::GameObject> miniBoardScreen;
    engine::Handle<Leaderboard> miniBoard;
    engine::Handle<MiniLeaderboard> miniBoardEvents;
    engine::Handle<engine::GameObject> nameEntryScreen;
    engine::Handle<AddUserName> nameEntry;
    engine::Handle<engine::GameObject> accountScreen;
    engine::Handle<EditCredential> credentials;
    engine::Handle<engine::GameObject> passwordScreen;
    engine::Handle<EditAccountPassword> password;
};

}  // namespace game::scenes
