/*
 * Shows the results of a finished run, posts its score to the boards and records the run once.
 * Enter copies the run's pickups and starts EnterRoutine, a coroutine that may outlive the screen,
 * or the state itself, while it awaits the boards. After the waits, the self handle, the entry
 * number and m_OnScreen decide which steps still apply. The routine reports the currency through
 * CreditCoins, while Exit hides the screen and calls FinishRun; neither waits for the other. The
 * track must keep the run's score until FinishRun has read it.
 */
#include "game/GameManager/GameOverState.h"

#include <cstdio>
#include <exception>
#include <random>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "game/Ads/AdsManager.h"
#include "game/Characters/CharacterCollider.h"
#include "game/Characters/CharacterInputController.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/LoadoutState.h"
#include "game/LeaderBoard/Leaderboard.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Sounds/MusicPlayer.h"
#include "game/UI/MissionUI.h"

namespace game {

namespace {

// A random identifier in the standard text form (version 4), one per transaction.
std::string NewGuid() {
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<uint64_t> draw;
    uint64_t high = draw(generator);
    uint64_t low = draw(generator);
    // Bits 12 to 15 become the first digit of the third group: low bits 0xABCD turn into 0x4BCD
    // and print as "4bcd".
    high = (high & ~0xF000ull) | 0x4000ull;                           // version 4
    // The top two bits become 10, so the fourth group starts with 8, 9, a or b: 0xF123 turns into
    // 0xB123.
    low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);             // the RFC variant
    // 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

// The manager keeps ownership of the returned pointer. Null means that the manager is gone or has
// no analytics, and callers then skip their events.
IAnalytics* Analytics(const engine::Handle<GameManager>& manager) {
    GameManager* owner = manager.Get();
    return owner ? owner->analytics.get() : nullptr;
}

}  // namespace

void GameOverState::Enter(AState*) {
    // Counted before the routine starts, so one still waiting from an earlier entry no longer
    // matches.
    ++m_Entries;
    m_OnScreen = true;
    m_EntryDone = false;
    m_RunRecorded = false;
    // The run's pickups, as they stand now: a run started before the entry routine is done
    // (another run through an interstitial) counts its own from zero.
    m_RunCoins = m_RunPremium = 0;
    if (TrackManager* track = trackManager.Get())
        if (CharacterInputController* runner = track->characterController.Get()) {
            m_RunCoins = runner->coins();
            m_RunPremium = runner->premium();
        }
    engine::FireAndForget(EnterRoutine(this, m_Entries));
}

// Both tests are needed: Exit leaves m_Entries unchanged, and a new entry sets m_OnScreen again.
// If entry 1 is left and entry 2 begins, routine 1 fails on the number.
bool GameOverState::IsCurrentEntry(int entry) const {
    return entry == m_Entries && m_OnScreen;
}

engine::Task<void> GameOverState::EnterRoutine(engine::Handle<GameOverState> self, int entry) {
    // Copied before the first wait, so a run started meanwhile cannot change the score being
    // posted.
    const int score = trackManager ? trackManager->score().Get() : 0;
    if (engine::Text* text = currentScoreText.Get()) text->text = std::to_string(score);
    if (engine::GameObject* loading = loadingpanel.Get()) loading->SetActive(true);

    if (AdsManager* ads = AdsManager::Instance()) {
        ads->DestroyBannerAd();
        ads->SetInterstitialAdCounter(ads->InterstitialAdCounter() + 1);
    }
    if (engine::GameObject* screen = canvas.Get()) screen->SetActive(true);

    engine::Handle<LeaderboardManager> boards = LeaderboardManager::instance();
    if (boards && boards->CheckForInternet()) {
        // Both old scores are read before the first wait, so the comparisons below use the values
        // held at this point.
        const double oldMain = boards->boardsScore.MainBoardScore.Get();
        const double oldWeekly = boards->boardsScore.WeekBoardScore.Get();
        try {
            co_await boards->UpdateDiamondBoardScore();
            // The handle is tested again after each wait, as the manager may have gone. An equal
            // score posts nothing: 500 against 500 is skipped, 501 is posted.
            if (boards && oldMain < score) {
                engine::Log::Info("Mian score updated");
                boards->boardsScore.MainBoardScore = score;
                boards->isMainDataLoaded = boards->isWeeklyDataLoaded = false;
                co_await boards->UpdateMainBoardScore();
            }
            if (boards && score > oldWeekly) {
                engine::Log::Info("Week score updated");
                boards->boardsScore.WeekBoardScore = score;
                boards->isMainDataLoaded = boards->isWeeklyDataLoaded = false;
                co_await boards->UpdateWeeklyBoardScore();
            }
        } catch (const std::exception& error) {
            // The rest of the results wait for a board that answered; the run is still
            // recorded when the screen is left.
            engine::Log::Error(std::string("Leaderboard: the run's scores were not posted: ") + error.what());
            // self is tested first because IsCurrentEntry reads members. The return below also
            // skips the small board, the missions, CreditCoins and the tune.
            if (self && IsCurrentEntry(entry))
                if (engine::GameObject* loading = loadingpanel.Get()) loading->SetActive(false);
            co_return;
        }
    }
    // From here on members are used, which would be invalid if the state was destroyed during a
    // wait.
    if (!self) co_return;

    // Left while the boards were being asked: the screen's own steps are for the screen that
    // is still up, but the run's currency is reported all the same.
    if (IsCurrentEntry(entry)) {
        // The callback wins over the board handle; the outer test ensures that the handle is live
        // when the else branch uses it.
        if (miniLeaderboard || openMiniLeaderboard) {
            if (openMiniLeaderboard)
                openMiniLeaderboard();
            else
                miniLeaderboard->Open();
        }
        if (MissionUI* missions = missionPopup.Get()) {
            const PlayerData* profile = PlayerData::instance();
            if (profile && profile->AnyMissionComplete())
                missions->Open();
            else
                missions->gameObject().SetActive(false);
        }
    }
    CreditCoins();
    // Tested again after the calls above, so a routine whose screen is gone neither changes the
    // music nor marks a newer entry as done.
    if (IsCurrentEntry(entry)) {
        MusicPlayer::PlayTune(gameOverTheme);
        if (engine::GameObject* loading = loadingpanel.Get()) loading->SetActive(false);
        m_EntryDone = true;
    }
}

void GameOverState::CreditCoins() {
    PlayerData* profile = PlayerData::instance();
    if (!profile) return;
    // The save comes before the analytics test, so it happens even when there is nobody to report
    // to.
    profile->Save();
    IAnalytics* analytics = Analytics(manager);
    if (!analytics) return;
    // Both currencies of the run go under one transaction and the player's level.
    ItemTransaction item;
    item.transactionContext = "gameplay";
    item.itemType = "consumable";
    item.level = std::to_string(profile->gameData.rank);
    item.transactionId = NewGuid();
    // Reuses one item: the transaction id, level, context and type stay, the other four fields are
    // overwritten. With 12 coins and 0 premium, one event is sent.
    auto report = [&](ItemTransaction::Currency currency, int amount, const char* itemId, int balance) {
        if (amount <= 0) return;
        item.currencyType = currency;
        item.amount = amount;
        item.itemId = itemId;
        item.balance = balance;
        analytics->ItemAcquired(item);
    };
    report(ItemTransaction::Currency::Soft, m_RunCoins, "fishbone", profile->gameData.coins);
    report(ItemTransaction::Currency::Premium, m_RunPremium, "anchovies", profile->gameData.premium);
}

void GameOverState::Exit(AState*) {
    // Cleared first, so a routine that resumes later skips the screen's steps.
    m_OnScreen = false;
    if (engine::GameObject* screen = canvas.Get()) screen->SetActive(false);
    FinishRun();
}

void GameOverState::FinishRun() {
    // One record a run, whatever way the screen is left.
    if (m_RunRecorded) return;
    // Set before the work, so a direct call followed by Exit still records one run.
    m_RunRecorded = true;
    TrackManager* track = trackManager.Get();
    const int score = track ? track->score().Get() : 0;
    PlayerData* profile = PlayerData::instance();
    if (profile) profile->InsertScore(score, profile->gameData.previousName);

    if (IAnalytics* analytics = Analytics(manager)) {
        // Without a live runner or collider the event still goes out, with the default values.
        CharacterCollider::DeathEvent death;
        if (track)
            if (CharacterInputController* runner = track->characterController.Get())
                if (CharacterCollider* collider = runner->characterCollider.Get()) death = collider->deathData();
        analytics->GameOver({{"coins", death.coins},
                             {"premium", death.premium},
                             {"score", death.score},
                             {"distance", death.worldDistance},
                             {"obstacle", death.obstacleType},
                             {"theme", death.themeUsed},
                             {"character", death.character}});
    }
    // Saved after InsertScore, so the save covers the new score.
    if (profile) profile->Save();
    // Comes last, once the score and the death data have been read.
    if (track) track->End();
}

void GameOverState::RunAgain() {
    // A second chance leaves this flag set; once it is cleared, GameState::StartGame restores full
    // lives and BeginTrack opens a new log.
    if (TrackManager* track = trackManager.Get()) track->SetRerun(false);
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowInterstitialAd();
}

void GameOverState::GoToLoadout() {
    engine::Log::Info("MainMenu");
    if (TrackManager* track = trackManager.Get()) track->SetRerun(false);
    if (GameManager* owner = manager.Get()) owner->SwitchState(LoadoutState::k_StateName);
}

// Switches no state itself, so the results stay entered and the run is not recorded by this call.
void GameOverState::GoToStore() { world().LoadScene(k_ShopSceneName, engine::LoadSceneMode::Additive); }

void GameOverState::OpenLeaderboard() {
    if (openFullLeaderboard)
        openFullLeaderboard();
    else if (Leaderboard* board = fullLeaderboard.Get())
        board->Open();
}

}  // namespace game
