#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/async/Task.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "game/GameManager/AState.h"
#include "game/Tracks/TrackManager.h"

namespace game {

class Leaderboard;
class MissionUI;

// The results screen after a run: the score, the posts to the boards, the small board, the
// missions popup when one is complete, and the way to another run, the loadout, the shop or
// the full board. Leaving it, whichever way, records the run once.
class GameOverState : public AState {
public:
    static constexpr const char* k_StateName = "GameOver";
    static constexpr const char* k_ShopSceneName = "shop";

    // The state. Entering starts the entry routine and returns at once.
    void Enter(AState* from) override;
    void Exit(AState* to) override;
    void Tick() override {}
    std::string GetName() const override { return k_StateName; }

    // The buttons.
    void RunAgain();
    void GoToLoadout();
    void GoToStore();
    void OpenLeaderboard();

    // Records the run: the local best scores, the game-over event, a save, the track's end.
    void FinishRun();
    // Saves the profile and reports the currency the run collected.
    void CreditCoins();

    // Whether the last entry routine has run to its end (false while it awaits the boards,
    // and after a post that failed).
    bool isEntryDone() const { return m_EntryDone; }

    // Configuration.
    engine::Handle<TrackManager> trackManager;
    engine::Handle<engine::GameObject> canvas;  // the results screen
    engine::Handle<MissionUI> missionPopup;
    std::shared_ptr<const engine::AudioClip> gameOverTheme;
    engine::Handle<Leaderboard> miniLeaderboard;
    engine::Handle<Leaderboard> fullLeaderboard;
    std::function<void()> openMiniLeaderboard;  // shows the small board; the board's own Open when empty
    std::function<void()> openFullLeaderboard;  // shows the board screen; the board's own Open when empty
    engine::Handle<engine::GameObject> loadingpanel;  // (sic)
    engine::Handle<engine::Text> currentScoreText;

private:
    engine::Task<void> EnterRoutine(engine::Handle<GameOverState> self, int entry);
    // Whether the entry routine numbered `entry` belongs to the screen that is up now.
    bool IsCurrentEntry(int entry) const;

    int m_Entries = 0;  // entries so far; tells a routine whether its screen is still up
    bool m_OnScreen = false;  // entered and not left since
    bool m_EntryDone = false;
    bool m_RunRecorded = true;  // nothing to record until a run has ended here
    int m_RunCoins = 0;         // the run's pickups, taken on entry
    int m_RunPremium = 0;
};

}  // namespace game
