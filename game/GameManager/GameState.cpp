#include "game/GameManager/GameState.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/async/MainThreadQueue.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/render/ShaderGlobals.h"
#include "game/Ads/AdsManager.h"
#include "game/Characters/Character.h"
#include "game/Characters/CharacterCollider.h"
#include "game/Characters/CharacterInputController.h"
#include "game/GameManager/GameManager.h"
#include "game/Ghost/GhostRunner.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Replay/RunReplayer.h"
#include "game/Sounds/MusicPlayer.h"
#include "game/Tracks/TrackManager.h"
#include "platform/tamper/TamperGuard.h"

namespace game {

namespace {

constexpr glm::vec4 k_HeartKept{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 k_HeartLost{0.0f, 0.0f, 0.0f, 1.0f};

void Show(const engine::Handle<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* live = object.Get()) live->SetActive(shown);
}

void ShowButton(const engine::Handle<engine::Button>& button, bool shown) {
    if (engine::Button* live = button.Get()) live->gameObject().SetActive(shown);
}

void SetText(const engine::Handle<engine::Text>& text, std::string value) {
    if (engine::Text* live = text.Get()) live->text = std::move(value);
}

// The tamper guard is asked at the run's end: a finding is reported, the run goes on.
void CheckTamperGuard() {
    platform::TamperGuard& guard = platform::TamperGuard::Instance();
    if (!guard.Check()) guard.React();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entering and leaving

void GameState::Enter(AState*) {
    if (AdsManager* ads = AdsManager::Instance()) ads->LoadBannerAd();

    m_CountdownRectTransform.Reset();
    if (engine::Text* countdown = countdownText.Get()) m_CountdownRectTransform = &countdown->gameObject();
    m_LifeHearts.assign(k_MaxLives, {});
    if (engine::GameObject* hearts = lifeRectTransform.Get())
        for (int32_t i = 0; i < k_MaxLives && static_cast<size_t>(i) < hearts->children().size(); ++i)
            m_LifeHearts[i] = hearts->children()[i]->GetComponent<engine::Image>();

    if (gameTheme) MusicPlayer::PlayTune(gameTheme);
    m_GameoverSelectionDone = false;
    StartGame();
}

void GameState::StartGame() {
    Show(canvas, true);
    Show(pauseMenu, false);
    Show(wholeUI, true);
    ShowButton(pauseButton, true);
    Show(gameOverPopup, false);
    for (const auto* overlay : {&tutorialValidatedObstacles, &sideSlideTuto, &upSlideTuto, &downSlideTuto, &finishTuto})
        Show(*overlay, false);

    TrackManager* track = trackManager.Get();
    CharacterInputController* runner = track ? track->characterController.Get() : nullptr;
    if (track && !track->isRerun()) {
        m_TimeSinceStart = 0.0f;
        if (runner) runner->SetCurrentLife(runner->maxLife);
    }
    if (currentModifier) currentModifier->OnRunStart(*this);

    m_Finished = false;
    m_Powerups.powerupZone = powerupZone;
    m_Powerups.PowerupIconPrefab = PowerupIconPrefab;
    m_Powerups.Clear(nullptr);
    // Every number of a new countdown sounds, a continued run's too.
    m_Shown = Shown{};
    if (!track) return;
    // The track begins at the end of the frame, after the frame's work, wherever the request
    // came from (a button before that work, an ad's reward after it): the runner's frames and
    // the countdown then line up as they do in a replay, which begins between frames.
    m_BeginPending = true;
    engine::Handle<GameState> self(this);
    engine::MainThreadQueue::Instance().Post([self] {
        if (GameState* state = self.Get()) state->BeginTrack();
    });
}

void GameState::BeginTrack() {
    TrackManager* track = trackManager.Get();
    if (!m_BeginPending || !track) return;
    m_BeginPending = false;
    const bool fresh = !track->isRerun();
    if (!fresh) m_Recorder.SecondChance();
    const int32_t seedBefore = track->trackSeed();
    if (fresh) PrepareRace(*track);
    track->Begin();
    if (!fresh) return;
    // The race's seed is for this run only.
    if (m_Race) track->SetTrackSeed(seedBefore);
    BeginRecording(*track);
    StartGhost(*track);
}

// A race lays the best run's track: its seed goes to the track before it begins.
void GameState::PrepareRace(TrackManager& track) {
    m_Race.reset();
    if (!std::exchange(raceBest, false)) return;
    std::shared_ptr<const BestRun> best = track.services ? track.services->bestRun() : nullptr;
    if (!best) return;
    // The all-ones seed stands for "no seed" to the track; no run begins with it.
    if (best->log.seed == UINT32_MAX) return;
    m_Race = std::move(best);
    track.SetTrackSeed(static_cast<int32_t>(m_Race->log.seed));
}

void GameState::StartGhost(TrackManager& track) {
    GhostRunner* runner = ghost.Get();
    if (!runner) return;
    if (m_Race && (!track.services || track.services->showGhost()))
        runner->Race(std::shared_ptr<const RunTrace>(m_Race, &m_Race->trace));
    else
        runner->Stop();
}

void GameState::EndRace() {
    m_Race.reset();
    if (GhostRunner* runner = ghost.Get()) runner->Stop();
}

// The log starts once the fresh run has drawn its seed; a continued run goes on in the same log.
void GameState::BeginRecording(TrackManager& track) {
    CharacterInputController* runner = track.characterController.Get();
    if (!runner) return;
    RunRecorder::Loadout loadout;
    if (const RunServices* services = track.services) {
        loadout.headAccessory = services->usedHeadAccessory();
        loadout.neckAccessory = services->usedNeckAccessory();
        loadout.handAccessory = services->usedHandAccessory();
    }
    if (const Consumable* carried = runner->inventory.Get())
        loadout.powerups = {static_cast<uint8_t>(carried->GetConsumableType())};
    m_Recorder.Begin(track, *runner, loadout, RunReplayer::GameVersion());
    m_TraceRecorder.Begin(track, *runner);
}

// The finished run's log goes with its score to the boards.
void GameState::EndRecording() {
    if (!m_Recorder.isRecording()) return;
    const RunLog& log = m_Recorder.End();
    const RunTrace& trace = m_TraceRecorder.End();
    if (LeaderboardManager* boards = LeaderboardManager::instance()) boards->SetLastRunLog(log.Write(), log.figures.score);
    // A run better than the best one kept becomes the one later runs race.
    if (TrackManager* track = trackManager.Get(); track && track->services)
        track->services->OfferBestRun(std::make_shared<const BestRun>(BestRun{log, trace}));
}

void GameState::Exit(AState*) {
    // A run-end wait still running belongs to the run being left.
    if (m_RunEnd) StopCoroutine(m_RunEnd);
    m_RunEnd = {};
    m_BeginPending = false;
    Show(canvas, false);
    ClearPowerup();
    EndRace();
}

void GameState::ClearPowerup() {
    TrackManager* track = trackManager.Get();
    m_Powerups.Clear(track ? track->characterController.Get() : nullptr);
}

// ---------------------------------------------------------------------------------------------
// The frame

void GameState::Tick() {
    TrackManager* track = trackManager.Get();
    if (m_Finished || !track || !track->isLoaded) return;
    CharacterInputController* runner = track->characterController.Get();
    if (!runner) return;

    m_TimeSinceStart += engine::Time::deltaTime();

    if (runner->currentLife() <= 0) StartRunEnd(*runner);

    m_Powerups.Tick(*runner);
    RefreshDisplay(*track, *runner);
    if (currentModifier) currentModifier->OnRunTick(*this);
}

void GameState::StartRunEnd(CharacterInputController& runner) {
    ShowButton(pauseButton, false);
    m_Recorder.LastLifeGone();
    runner.CleanConsumable();
    if (Character* player = runner.character.Get()) player->SetAnimatorBool("Dead", true);
    if (CharacterCollider* collider = runner.characterCollider.Get())
        if (engine::GameObject* knockOut = collider->koParticle.Get()) knockOut->SetActive(true);
    // Finished from now on, so that the death is seen once, whenever the wait takes its first step.
    m_Finished = true;
    m_RunEnd = StartCoroutine(WaitForGameOver());
}

engine::Routine GameState::WaitForGameOver() {
    engine::Log::Info("TImeSinceStart: " + std::to_string(m_TimeSinceStart));  // (sic)
    CheckTamperGuard();
    m_Finished = true;
    if (TrackManager* track = trackManager.Get()) track->StopMove();
    engine::ShaderGlobals::SetGlobalFloat("_BlinkingValue", 0.0f);

    co_await engine::WaitSeconds{k_RunEndWait};
    m_RunEnd = {};

    if (currentModifier && !currentModifier->OnRunEnd(*this)) co_return;
    TrackManager* track = trackManager.Get();
    if (track && track->isRerun()) {
        EndRecording();
        if (GameManager* owner = manager.Get()) owner->SwitchState("GameOver");
    } else {
        OpenGameOverPopup();
    }
}

void GameState::RefreshDisplay(TrackManager& track, const CharacterInputController& runner) {
    if (runner.coins() != m_Shown.coins) {
        m_Shown.coins = runner.coins();
        SetText(coinText, std::to_string(m_Shown.coins));
    }
    if (runner.premium() != m_Shown.premium) {
        m_Shown.premium = runner.premium();
        SetText(premiumText, std::to_string(m_Shown.premium));
    }
    if (runner.currentLife() != m_Shown.lives) {
        m_Shown.lives = runner.currentLife();
        for (int32_t i = 0; i < static_cast<int32_t>(m_LifeHearts.size()); ++i)
            if (engine::Image* heart = m_LifeHearts[i].Get()) heart->color = i < m_Shown.lives ? k_HeartKept : k_HeartLost;
    }

    const int32_t score = track.score().Get();
    // The tune changes once the score is high enough, once while the game runs.
    if (score >= highScoreThreshold && !songChanged) {
        songChanged = true;
        if (gameTheme2) MusicPlayer::PlayTune(gameTheme2);
    }
    if (score != m_Shown.score) {
        m_Shown.score = score;
        SetText(scoreText, std::to_string(score));
    }
    if (track.multiplier() != m_Shown.multiplier) {
        m_Shown.multiplier = track.multiplier();
        SetText(multiplierText, "x " + std::to_string(m_Shown.multiplier));
    }
    const auto distance = static_cast<int64_t>(std::floor(track.worldDistance()));
    if (distance != m_Shown.distance) {
        m_Shown.distance = distance;
        SetText(distanceText, std::to_string(distance) + "m");
    }

    RefreshCountdown(track);
    RefreshLead();

    if (engine::Image* icon = inventoryIcon.Get()) {
        const Consumable* carried = runner.inventory.Get();
        engine::GameObject* holder = icon->gameObject().parent();
        const bool shown = carried != nullptr;
        if (holder && shown != holder->activeSelf()) holder->SetActive(shown);
        if (carried && carried->icon != m_Shown.inventorySprite) {
            m_Shown.inventorySprite = carried->icon;
            icon->sprite = carried->icon;
        }
    }
}

// The marker beside the distance, while the ghost races: how far the player leads it.
void GameState::RefreshLead() {
    engine::Text* marker = ghostLeadText.Get();
    if (!marker) return;
    const GhostRunner* runner = ghost.Get();
    const bool racing = runner && runner->isRacing();
    if (marker->gameObject().activeSelf() != racing) marker->gameObject().SetActive(racing);
    if (!racing) return;
    std::string lead = GhostRunner::LeadText(runner->lead());
    if (lead == m_Shown.lead) return;
    m_Shown.lead = lead;
    marker->text = std::move(lead);
}

void GameState::RefreshCountdown(TrackManager& track) {
    engine::GameObject* node = m_CountdownRectTransform.Get();
    const float left = track.timeToStart();
    if (left < 0.0f) {
        if (node) node->transform().SetLocalScale(glm::vec3(0.0f));
        return;
    }
    if (node) {
        if (!node->activeSelf()) node->SetActive(true);
        // Each number grows from nothing to full size during its second.
        node->transform().SetLocalScale(glm::vec3(1.0f + std::floor(left) - left));
    }
    const auto number = static_cast<int32_t>(std::ceil(left));
    if (number == m_Shown.countdown) return;
    m_Shown.countdown = number;
    SetText(countdownText, std::to_string(number));
    if (engine::AudioSource* beep = track.gameObject().GetComponent<engine::AudioSource>()) beep->Play();
}

// ---------------------------------------------------------------------------------------------
// Pausing

bool GameState::IsOnTop() const {
    const GameManager* owner = manager.Get();
    return owner && owner->topState() == this;
}

void GameState::Pause(bool displayMenu) {
    if (m_Finished || engine::AudioListener::pause()) return;
    engine::AudioListener::SetPause(true);
    engine::Time::SetTimeScale(0.0f);

    ShowButton(pauseButton, false);
    Show(pauseMenu, displayMenu);
    Show(wholeUI, false);

    TrackManager* track = trackManager.Get();
    m_WasMoving = track && track->isMoving();
    if (track) track->StopMove();
}

void GameState::Resume() {
    engine::Time::SetTimeScale(1.0f);
    ShowButton(pauseButton, true);
    Show(pauseMenu, false);
    Show(wholeUI, true);
    if (TrackManager* track = trackManager.Get(); track && m_WasMoving) track->StartMove(false);
    engine::AudioListener::SetPause(false);
}

void GameState::QuitToLoadout() {
    engine::Time::SetTimeScale(1.0f);
    engine::AudioListener::SetPause(false);
    if (TrackManager* track = trackManager.Get()) {
        track->End();
        track->SetRerun(false);
    }
    // An abandoned run posts nothing and is no best run; its log only lets go of the control.
    m_Recorder.End();
    m_TraceRecorder.End();
    if (PlayerData* profile = PlayerData::instance()) profile->Save();
    if (GameManager* owner = manager.Get()) owner->SwitchState("Loadout");
}

// The phone's home button or a call: the run waits behind the pause menu. Coming back does
// nothing by itself; the player resumes from the menu. Only a run on screen pauses: the
// loadout and the results have nothing to stop.
void GameState::OnApplicationPause(bool paused) {
    if (paused && IsOnTop()) Pause(true);
}

void GameState::OnApplicationFocus(bool focused) {
    if (!focused && IsOnTop()) Pause(true);
}

// ---------------------------------------------------------------------------------------------
// Run end and the second chance

bool GameState::CheckForInternet() const {
    if (const LeaderboardManager* boards = LeaderboardManager::instance()) return boards->CheckForInternet();
    return engine::Device::Instance().Network().IsReachable();
}

void GameState::OpenGameOverPopup() {
    const PlayerData* profile = PlayerData::instance();
    const int32_t owned = profile ? profile->gameData.premium : 0;
    if (engine::Button* button = premiumForLifeButton.Get()) button->SetInteractable(owned >= k_SecondChancePrice);
    SetText(premiumCurrencyOwned, std::to_string(owned));
    ClearPowerup();
    Show(gameOverPopup, true);
    // The alert says how things stand now, not how they stood at an earlier popup.
    Show(alertPanel, !CheckForInternet());
}

void GameState::PremiumForLife() {
    PlayerData* profile = PlayerData::instance();
    // The button is off below the price; a press that gets through anyway pays nothing.
    if (m_GameoverSelectionDone || !profile || profile->gameData.premium < k_SecondChancePrice) return;
    m_GameoverSelectionDone = true;
    profile->gameData.premium -= k_SecondChancePrice;
    if (TrackManager* track = trackManager.Get())
        if (CharacterInputController* runner = track->characterController.Get())
            runner->SetPremium(runner->premium() < k_SecondChancePrice ? 0 : runner->premium() - k_SecondChancePrice);
    SecondWind();
}

void GameState::GameOver_Rewarded_Chance() {
    if (m_GameoverSelectionDone) return;
    m_GameoverSelectionDone = true;
    AdsManager* ads = AdsManager::Instance();
    if (!ads) {
        engine::Log::Warning("No ads client: the second chance needs another way");
        return;
    }
    engine::Handle<GameState> self(this);
    ads->ShowRewardedAd([self] {
        if (GameState* state = self.Get()) state->SecondWind();
    });
}

void GameState::SecondWind() {
    // A reward that arrives once the player has left the run continues nothing.
    if (!m_Finished || !IsOnTop()) return;
    TrackManager* track = trackManager.Get();
    if (!track) return;
    if (CharacterInputController* runner = track->characterController.Get()) runner->SetCurrentLife(1);
    track->SetRerun(true);
    StartGame();
}

void GameState::GameOver() {
    if (!CheckForInternet()) {
        Show(alertPanel, true);
        return;
    }
    CheckTamperGuard();
    Show(alertPanel, false);
    EndRecording();
    if (GameManager* owner = manager.Get()) owner->SwitchState("GameOver");
}

}  // namespace game
