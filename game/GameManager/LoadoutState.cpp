/*
 * Runs the menu screen between runs: entering shows the canvas and starts the routines that fill
 * in the hero and the theme, and leaving clears the stand and passes the player's choices on. The
 * choosers write the hero and theme indices into the profile but keep the power-up in this state,
 * so Exit is where it is taken from stock and given to the runner. A start goes through StartRun,
 * which records the race choice before any advert or state switch, and Exit reads it later. The
 * profile and themes may arrive late, so the theme routine and Tick keep asking.
 */
#include "game/GameManager/LoadoutState.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderGlobals.h"
#include "game/Accounts/AddUserName.h"
#include "game/Ads/AdsManager.h"
#include "game/Characters/Character.h"
#include "game/Characters/CharacterDatabase.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Consumable/Consumable.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/GameManager/GameManager.h"
#include "game/LeaderBoard/Leaderboard.h"
#include "game/LeaderBoard/LeaderboardManager.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Sounds/MusicPlayer.h"
#include "game/Themes/ThemeDatabase.h"
#include "game/Tracks/RunServices.h"
#include "game/UI/MissionUI.h"

namespace game {

namespace {

// The render layer the hero on the stand is drawn on, seen only by the stand's camera.
constexpr int k_UILayerIndex = 5;
// Enter schedules the name prompt under this key and Exit cancels it by the same key, so both must
// use the one constant.
constexpr const char* k_NameEntryCall = "CallingPlayerInput";

void Show(const engine::Handle<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* node = object.Get()) node->SetActive(shown);
}

void SetText(const engine::Handle<engine::Text>& text, std::string value) {
    if (engine::Text* label = text.Get()) label->text = std::move(value);
}

// A kind with no entry counts as zero, so callers need not tell a missing kind from a used-up one.
int OwnedCount(const GameData& data, ConsumableType type) {
    auto owned = data.consumables.find(type);
    return owned == data.consumables.end() ? 0 : owned->second;
}

// Steps an index by `dir` over `count` places, wrapping at both ends.
int Wrap(int index, int dir, int count) {
    // With nothing to choose from, a step back would otherwise give count - 1, which is -1 for an
    // empty list.
    if (count <= 0) return 0;
    index += dir;
    // With three places, stepping +1 from 2 gives 3 and lands on 0; stepping -1 from 0 gives -1
    // and lands on 2.
    if (index >= count) return 0;
    if (index < 0) return count - 1;
    return index;
}

// The stand's pose: the hero faces the camera.
glm::quat FlippedYAxisRotation() { return glm::angleAxis(glm::radians(180.0f), glm::vec3(0.0f, 1.0f, 0.0f)); }

}  // namespace

void LoadoutState::Enter(AState*) {
    if (AdsManager* ads = AdsManager::Instance()) ads->DestroyBannerAd();
    LeaderboardManager* boards = LeaderboardManager::instance();
    // Skipped once the boards report themselves initialized, since this state can be entered many
    // times. The work is not awaited, so the screen goes on meanwhile.
    if (boards && boards->CheckForInternet() && !boards->isLeaderBoardInitialized)
        engine::FireAndForget(boards->InitializatingLeaderBoard());

    PlayerData* profile = PlayerData::instance();
    if (profile && !profile->gameData.inputNameDone) {
        if (boards)
            if (AddUserName* panel = boards->userNamePanel.Get()) panel->RestFields();
        Invoke(k_NameEntryCall, [this] { CallingPlayerInput(); }, k_NameEntryDelay);
    }
    Show(tutorialBlocker, profile && !profile->gameData.tutorialDone);
    Show(tutorialPrompt, false);

    Show(inventoryCanvas, true);
    if (MissionUI* missions = missionPopup.Get()) missions->gameObject().SetActive(false);
    SetText(charNameDisplay, "");
    SetText(themeNameDisplay, "");

    // Must be set before Refresh below: PopulateCharacters puts the hero's renderers on this
    // layer, and the field starts at 0.
    k_UILayer = k_UILayerIndex;
    Show(BG, true);
    engine::ShaderGlobals::SetGlobalFloat("_BlinkingValue", 0.0f);

    MusicPlayer::PlayTune(menuTheme);

    if (engine::Button* button = runButton.Get()) {
        button->SetInteractable(true);
        SetLabel(*button, k_RunLabel);
    }

    // A choice kept from an earlier visit is dropped when its stock has run out, before Refresh
    // draws the chooser from it.
    if (m_PowerupToUse != ConsumableType::NONE && (!profile || OwnedCount(profile->gameData, m_PowerupToUse) <= 0))
        m_PowerupToUse = ConsumableType::NONE;

    Refresh();
    // The theme chooser names the selected theme from the start, not only after a change.
    ShowTheme();
}

void LoadoutState::ShowTheme() {
    // A lookup still waiting for its theme gives way to the new one.
    if (m_ThemeRoutine) StopCoroutine(m_ThemeRoutine);
    m_ThemeRoutine = StartCoroutine(PopulateTheme());
}

void LoadoutState::CallingPlayerInput() {
    // Answered in the meantime (the panel shows as soon as the scene starts): asking again
    // would stop the game behind a panel whose name is already stored.
    if (const PlayerData* profile = PlayerData::instance(); profile && profile->gameData.inputNameDone) return;
    engine::Time::SetTimeScale(0.0f);
    engine::Log::Info("adding user");
    if (LeaderboardManager* boards = LeaderboardManager::instance())
        if (engine::GameObject* panel = boards->inputNameUIPanel.Get()) panel->SetActive(true);
}

void LoadoutState::Exit(AState* to) {
    if (MissionUI* missions = missionPopup.Get()) missions->gameObject().SetActive(false);
    Show(inventoryCanvas, false);
    if (engine::GameObject* shown = m_Character.Get()) world().Destroy(*shown);
    m_Character.Reset();
    Show(BG, false);
    // The name entry belongs to this screen; it does not open over a run.
    CancelInvoke(k_NameEntryCall);

    // Other destinations leave the modifier, the race choice and the power-up stock untouched
    // here, ready for a later run.
    if (!to || to->GetName() != GameManager::k_RunStateName) return;
    // These hand-overs come before the power-up checks, whose early returns would otherwise skip
    // them for a player who carries nothing.
    if (handOverModifier) m_CurrentModifier = handOverModifier(*to, std::move(m_CurrentModifier));
    if (handOverRace) handOverRace(*to, m_RaceBest);
    m_RaceBest = false;

    if (m_PowerupToUse == ConsumableType::NONE) return;
    PlayerData* profile = PlayerData::instance();
    // Only a power-up still in stock goes into the run: the stock may have changed since entry
    // (a load from another device), and an empty stock gives nothing away.
    if (!profile || OwnedCount(profile->gameData, m_PowerupToUse) <= 0) return;
    profile->Consume(m_PowerupToUse);
    engine::Template* entry = ConsumableDatabase::GetConsumbale(m_PowerupToUse);
    CharacterInputController* runner = characterController.Get();
    if (!entry || !runner) return;
    engine::GameObject& copy = entry->Instantiate();
    copy.SetActive(false);
    runner->inventory = copy.GetComponent<Consumable>();
}

void LoadoutState::Tick() {
    engine::Button* button = runButton.Get();
    if (button && !button->interactable() && ThemeDatabase::loaded() && CharacterDatabase::loaded()) {
        button->SetInteractable(true);
        SetLabel(*button, k_ReadyLabel);
        Show(tutorialPrompt, true);
    }
    if (engine::GameObject* shown = m_Character.Get()) {
        engine::Transform& pose = shown->transform();
        // Scaling by the frame time keeps the turn even at any frame rate: a frame of 0.02 s gives
        // 45 * 0.02 = 0.9 degrees, and a full turn takes 8 seconds.
        const float degrees = k_CharacterRotationSpeed * engine::Time::deltaTime();
        pose.SetLocalRotation(pose.localRotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)));
    }
    const PlayerData* profile = PlayerData::instance();
    Show(themeSelect, profile && profile->gameData.themes.size() > 1);
    // The race is offered once there is a best run to race (a load may bring it late).
    if (engine::Button* race = raceButton.Get()) {
        const bool offered = runServices && runServices->bestRun() != nullptr;
        if (race->gameObject().activeSelf() != offered) race->gameObject().SetActive(offered);
        if (offered) Show(tutorialPrompt, false);
    }
}

void LoadoutState::Refresh() {
    PopulatePowerup();
    StartCoroutine(PopulateCharacters());
}

void LoadoutState::PopulatePowerup() {
    if (engine::Image* icon = powerupIcon.Get()) icon->gameObject().SetActive(true);
    const PlayerData* profile = PlayerData::instance();
    // No stock entries means no chooser at all; a chosen kind with no catalogue entry instead gets
    // the empty icon below.
    if (!profile || profile->gameData.consumables.empty()) {
        Show(powerupSelect, false);
        return;
    }
    Show(powerupSelect, true);
    engine::Template* entry = ConsumableDatabase::GetConsumbale(m_PowerupToUse);
    const Consumable* consumable = entry ? entry->PrototypeComponent<Consumable>() : nullptr;
    if (consumable) {
        if (engine::Image* icon = powerupIcon.Get()) icon->sprite = consumable->icon;
        SetText(powerupCount, std::to_string(OwnedCount(profile->gameData, m_PowerupToUse)));
    } else {
        if (engine::Image* icon = powerupIcon.Get()) icon->sprite = noItemIcon;
        SetText(powerupCount, "");
    }
}

engine::Routine LoadoutState::PopulateCharacters() {
    // One load at a time: a request made during a load is dropped here, so two copies are not set
    // up in parallel.
    if (m_IsLoadingCharacter) co_return;
    m_IsLoadingCharacter = true;
    newChar.Reset();
    while (!quillanCharacter) co_await engine::WaitSeconds{1.0};

    engine::GameObject* stand = charPosition.Get();
    if (!stand) {
        // The flag must be cleared on this way out too, or every later call would return at the
        // top.
        m_IsLoadingCharacter = false;
        co_return;
    }
    glm::vec3 standAt = stand->transform().position();
    standAt.x = 0.0f;
    stand->transform().SetPosition(standAt);

    engine::GameObject& copy = quillanCharacter->Instantiate(stand);
    for (engine::MeshRenderer* renderer : copy.GetComponentsInChildren<engine::MeshRenderer>(true))
        renderer->gameObject().SetLayer(k_UILayer);
    copy.transform().SetLocalRotation(FlippedYAxisRotation());
    newChar = &copy;

    // The old copy goes only once its replacement exists; m_Character then lets Tick turn the new
    // one and Exit remove it.
    if (engine::GameObject* previous = m_Character.Get()) world().Destroy(*previous);
    m_Character = &copy;
    Character* hero = copy.GetComponent<Character>();
    SetText(charNameDisplay, hero ? hero->characterName : std::string());

    // Parked far to the side until the frame ends, then brought back to the stand's origin, so the
    // new copy first appears there after that frame.
    copy.transform().SetLocalPosition({1000.0f, 0.0f, 0.0f});
    co_await engine::EndOfFrame{};

    // Read through the handle again, since StartRun or Exit may have destroyed the copy during the
    // wait.
    if (engine::GameObject* shown = newChar.Get()) {
        shown->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
        const PlayerData* profile = PlayerData::instance();
        engine::Log::Info("Head" + std::to_string(profile ? profile->gameData.usedHeadAccessory : -1));
        if (Character* worn = shown->GetComponent<Character>()) worn->SetupAccesory(0);
    }
    m_IsLoadingCharacter = false;
}

// Polls once a frame until the profile exists, its theme index is valid and the database knows the
// theme. There is no wait after the loop, so the theme pointer found is not held across frames.
engine::Routine LoadoutState::PopulateTheme() {
    const ThemeData* theme = nullptr;
    while (!theme) {
        const PlayerData* profile = PlayerData::instance();
        if (profile) {
            const auto& themes = profile->gameData.themes;
            const int used = profile->gameData.usedTheme;
            if (used >= 0 && used < static_cast<int>(themes.size())) theme = ThemeDatabase::GetThemeData(themes[used]);
        }
        if (!theme) co_await engine::NextFrame{};
    }
    SetText(themeNameDisplay, theme->themeName);
    if (engine::Image* icon = themeIcon.Get()) icon->sprite = theme->themeIcon;
}

void LoadoutState::ChangeCharacter(int dir) {
    PlayerData* profile = PlayerData::instance();
    if (!profile) return;
    GameData& data = profile->gameData;
    data.usedCharacter = Wrap(data.usedCharacter, dir, static_cast<int>(data.characters.size()));
    StartCoroutine(PopulateCharacters());
}

void LoadoutState::ChangeTheme(int dir) {
    PlayerData* profile = PlayerData::instance();
    if (!profile) return;
    GameData& data = profile->gameData;
    // The index changes first, because the lookup that ShowTheme starts reads it from the profile.
    data.usedTheme = Wrap(data.usedTheme, dir, static_cast<int>(data.themes.size()));
    ShowTheme();
}

void LoadoutState::ChangeConsumable(int dir) {
    const PlayerData* profile = PlayerData::instance();
    constexpr int k_Kinds = static_cast<int>(ConsumableType::MAX_COUNT);
    // Steps over the kinds the player owns none of; NONE always stops the search, so a
    // direction of 0 or an empty stock still ends.
    do {
        // The step comes before the test, so the chooser can leave a kind that is owned. If only
        // kind 3 of the five is owned, +1 from 0 passes 1 and 2 and stops at 3; the next +1 passes
        // 4 and wraps to 0.
        m_UsedPowerupIndex += dir;
        if (m_UsedPowerupIndex >= k_Kinds) m_UsedPowerupIndex = 0;
        if (m_UsedPowerupIndex < 0) m_UsedPowerupIndex = k_Kinds - 1;
    } while (m_UsedPowerupIndex != 0 &&
             (!profile || OwnedCount(profile->gameData, static_cast<ConsumableType>(m_UsedPowerupIndex)) <= 0) &&
             dir != 0);
    m_PowerupToUse = static_cast<ConsumableType>(m_UsedPowerupIndex);
    PopulatePowerup();
}

void LoadoutState::UnequipPowerup() { m_PowerupToUse = ConsumableType::NONE; }

void LoadoutState::SetModifier(std::shared_ptr<Modifier> modifier) { m_CurrentModifier = std::move(modifier); }

void LoadoutState::StartGame() { StartRun(false); }

void LoadoutState::RaceBest() {
    // Asks again at the press, as the button's visibility is only as fresh as the last Tick;
    // without a best run nothing starts.
    if (!runServices || !runServices->bestRun()) return;
    StartRun(true);
}

void LoadoutState::StartRun(bool raceBest) {
    // Kept until the run state is entered, which an interstitial may put off.
    m_RaceBest = raceBest;
    if (PlayerData* profile = PlayerData::instance()) {
        // Moves a player from level 1 to 2 on the first start after the tutorial; later starts
        // fail the test, so the profile is not saved again here.
        if (profile->gameData.tutorialDone && profile->gameData.ftueLevel == 1) {
            profile->gameData.ftueLevel = 2;
            profile->Save();
        }
    }
    if (engine::GameObject* hero = newChar.Get()) world().Destroy(*hero);

    AdsManager* ads = AdsManager::Instance();
    // With the flag unset, a start goes straight to the run and sets it; with it set, a start
    // shows an advert and returns, so the state switch is not made from here.
    if (ads && ads->doneFirstTIme) {
        ads->ShowInterstitialAd();
        return;
    }
    if (ads) ads->doneFirstTIme = true;
    if (GameManager* owner = manager.Get()) owner->SwitchState(GameManager::k_RunStateName);
}

// Loaded additively, so the loadout stays in place beneath the shop.
void LoadoutState::GoToStore() { world().LoadScene(k_ShopSceneName, engine::LoadSceneMode::Additive); }

void LoadoutState::Openleaderboard() {
    if (openLeaderboard)
        openLeaderboard();
    else if (Leaderboard* board = leaderboard.Get())
        board->Open();
}

void LoadoutState::OpenMissions() {
    if (MissionUI* missions = missionPopup.Get()) missions->CallOpen();
}

void LoadoutState::OpenSettings() {
    if (openSettings) openSettings();
}

void LoadoutState::SetLabel(engine::Button& button, const std::string& text) {
    if (engine::Text* label = button.gameObject().GetComponentInChildren<engine::Text>(true)) label->text = text;
}

}  // namespace game
