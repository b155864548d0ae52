#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Consumable/ActivePowerups.h"
#include "game/GameManager/AState.h"
#include "game/GameManager/Modifier.h"
#include "game/Replay/BestRun.h"
#include "game/Replay/RunRecorder.h"
#include "game/Replay/RunTraceRecorder.h"

namespace game {

class CharacterInputController;
class GhostRunner;
class TrackManager;

// The state named "Game": the screen of a running run. Entering it begins a run on the track
// manager; each frame it steps the power-ups in effect and refreshes the display; it pauses,
// resumes and abandons the run on request. When the last life is gone it stops the world,
// waits two seconds and offers a second chance (premium or a rewarded ad), once a run.
class GameState : public AState {
public:
    static constexpr const char* k_Name = "Game";
    static constexpr int32_t k_MaxLives = 3;
    static constexpr float k_RunEndWait = 2.0f;            // game seconds from the death to the popup
    static constexpr int32_t k_SecondChancePrice = 3;      // premium units

    // The state machine's calls.
    void Enter(AState* from) override;
    void Exit(AState* to) override;
    void Tick() override;
    std::string GetName() const override { return k_Name; }

    // Run control; the run screen's buttons call Pause, Resume and QuitToLoadout.
    // Begins the run, or continues it when the track manager's isRerun is set; the track
    // itself begins at the end of the frame.
    void StartGame();
    void Pause(bool displayMenu);
    void Resume();
    void QuitToLoadout();
    void ClearPowerup();  // removes every power-up icon and silences the power-up sound

    // Run end and the second chance; the popup's buttons call the last three.
    void OpenGameOverPopup();
    void PremiumForLife();
    void GameOver_Rewarded_Chance();
    void SecondWind();
    void GameOver();

    // Reading the run.
    bool isFinished() const { return m_Finished; }
    float timeSinceStart() const { return m_TimeSinceStart; }
    bool gameoverSelectionDone() const { return m_GameoverSelectionDone; }
    // The log of the run being played, or of the last one finished.
    const RunLog& runLog() const { return m_Recorder.log(); }
    // The path of that run, for its ghost.
    const RunTrace& runTrace() const { return m_TraceRecorder.trace(); }
    // The best run this run races (its seed laid the track), or null.
    const BestRun* race() const { return m_Race.get(); }
    const std::vector<engine::Handle<PowerupIcon>>& powerupIcons() const { return m_Powerups.icons(); }
    // Whether the device reports a network (the leaderboard client's check when there is one).
    bool CheckForInternet() const;

    // Configuration.
    engine::Handle<engine::GameObject> canvas;  // the run screen
    engine::Handle<TrackManager> trackManager;
    std::shared_ptr<const engine::AudioClip> gameTheme;   // the run's tune; none: the music stays
    std::shared_ptr<const engine::AudioClip> gameTheme2;  // played from highScoreThreshold on
    int32_t highScoreThreshold = 10000;
    engine::Handle<engine::Text> coinText;
    engine::Handle<engine::Text> premiumText;
    engine::Handle<engine::Text> scoreText;
    engine::Handle<engine::Text> distanceText;
    engine::Handle<engine::Text> multiplierText;
    engine::Handle<engine::Text> countdownText;
    engine::Handle<engine::GameObject> powerupZone;       // parent of the power-up icons
    engine::Handle<engine::GameObject> lifeRectTransform;  // its first k_MaxLives children carry the hearts
    engine::Handle<engine::GameObject> pauseMenu;
    engine::Handle<engine::GameObject> wholeUI;  // the display during play
    engine::Handle<engine::Button> pauseButton;
    engine::Handle<engine::Image> inventoryIcon;  // the carried power-up; its parent is shown or hidden
    engine::Handle<engine::GameObject> gameOverPopup;
    engine::Handle<engine::Button> premiumForLifeButton;
    engine::Handle<engine::Text> premiumCurrencyOwned;
    engine::Handle<engine::GameObject> alertPanel;  // says the results need a connection
    engine::Template* PowerupIconPrefab = nullptr;  // one icon; its root carries a PowerupIcon
    engine::Handle<engine::GameObject> tutorialValidatedObstacles;
    engine::Handle<engine::GameObject> sideSlideTuto;
    engine::Handle<engine::GameObject> upSlideTuto;
    engine::Handle<engine::GameObject> downSlideTuto;
    engine::Handle<engine::GameObject> finishTuto;
    std::shared_ptr<Modifier> currentModifier = std::make_shared<Modifier>();
    engine::Handle<GhostRunner> ghost;            // races the best run's ghost
    engine::Handle<engine::Text> ghostLeadText;  // beside the distance: how far ahead the player is
    // The next fresh run races the player's best run: the same track, and its ghost unless the
    // setting hides it. Set by the loadout as it hands over; taken by the run it starts.
    bool raceBest = false;

    // The music changed to gameTheme2 once; never cleared while the application runs.
    static inline bool songChanged = false;

protected:
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    engine::Routine WaitForGameOver();
    void StartRunEnd(CharacterInputController& runner);
    void RefreshDisplay(TrackManager& track, const CharacterInputController& runner);
    void RefreshCountdown(TrackManager& track);
    void RefreshLead();
    bool IsOnTop() const;
    void BeginTrack();
    void BeginRecording(TrackManager& track);
    void EndRecording();
    void PrepareRace(TrackManager& track);
    void StartGhost(TrackManager& track);
    void EndRace();

    bool m_Finished = false;
    float m_TimeSinceStart = 0.0f;
    ActivePowerups m_Powerups;  // the icons of the power-ups in effect
    std::vector<engine::Handle<engine::Image>> m_LifeHearts;
    engine::Handle<engine::GameObject> m_CountdownRectTransform;
    bool m_WasMoving = false;
    bool m_BeginPending = false;  // the track begins at the end of this frame
    bool m_GameoverSelectionDone = false;
    engine::RoutineId m_RunEnd;
    game::RunRecorder m_Recorder;  // the run's log, for the score post
    RunTraceRecorder m_TraceRecorder;  // the run's path, kept with its log when it is the best run
    std::shared_ptr<const BestRun> m_Race;  // the best run raced, while the run lasts

    // What the display shows, so that a text is written only when its value changes.
    struct Shown {
        int32_t coins = -1;
        int32_t premium = -1;
        int32_t score = -1;
        int32_t multiplier = -1;
        int64_t distance = -1;
        int32_t lives = -1;
        int32_t countdown = -1;
        std::string inventorySprite;
        std::string lead;
    };
    Shown m_Shown;
};

}  // namespace game
