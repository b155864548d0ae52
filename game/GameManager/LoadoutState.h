#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Consumable/ConsumableType.h"
#include "game/GameManager/AState.h"

namespace game {

class CharacterInputController;
class Leaderboard;
class MissionUI;
class Modifier;  // the run's modifier hook, declared with the run state
class RunServices;

// The screen between runs, and the first state of the game: the hero turning on its stand,
// the theme and power-up choosers, and the way into the next run, the shop, the boards and
// the missions. The chosen power-up and the modifier go with the player into the run.
class LoadoutState : public AState {
public:
    static constexpr float k_CharacterRotationSpeed = 45.0f;  // degrees a second
    static constexpr const char* k_ShopSceneName = "shop";
    static constexpr const char* k_StateName = "Loadout";
    static constexpr const char* k_RunLabel = "RUN";      // while the catalogues load
    static constexpr const char* k_ReadyLabel = "Run!";   // once they have
    static constexpr float k_NameEntryDelay = 1.8f;       // seconds after entry

    // The state.
    void Enter(AState* from) override;
    void Exit(AState* to) override;
    void Tick() override;
    std::string GetName() const override { return k_StateName; }

    // The screen's content: the power-up chooser and the hero again (on entry, and when the
    // shop closes over the loadout).
    void Refresh();
    void PopulatePowerup();
    engine::Routine PopulateCharacters();
    engine::Routine PopulateTheme();

    // The choosers: +1 or -1, wrapping round what the player owns.
    void ChangeCharacter(int dir);
    void ChangeTheme(int dir);
    void ChangeConsumable(int dir);
    void UnequipPowerup();
    void SetModifier(std::shared_ptr<Modifier> modifier);

    // The buttons.
    void StartGame();
    // "Race your best": a run on the best run's track, against its ghost. Shown only when a
    // best run is kept.
    void RaceBest();
    void GoToStore();
    void Openleaderboard();  // (sic)
    void OpenMissions();
    void OpenSettings();

    // What goes into the next run.
    ConsumableType powerupToUse() const { return m_PowerupToUse; }
    int usedPowerupIndex() const { return m_UsedPowerupIndex; }
    const std::shared_ptr<Modifier>& currentModifier() const { return m_CurrentModifier; }
    // The hero on the stand, or null.
    engine::GameObject* shownCharacter() const { return m_Character.Get(); }
    bool isLoadingCharacter() const { return m_IsLoadingCharacter; }
    // The run being started races the best run.
    bool raceBestChosen() const { return m_RaceBest; }

    // Configuration.
    engine::Handle<engine::GameObject> inventoryCanvas;  // the loadout screen
    engine::Handle<engine::Text> charNameDisplay;
    engine::Handle<engine::GameObject> charPosition;  // the stand
    engine::Handle<engine::GameObject> BG;            // the menu background
    engine::Handle<engine::Text> themeNameDisplay;
    engine::Handle<engine::GameObject> themeSelect;  // shown only with more than one theme owned
    engine::Handle<engine::Image> themeIcon;
    engine::Handle<engine::GameObject> powerupSelect;
    engine::Handle<engine::Image> powerupIcon;
    engine::Handle<engine::Text> powerupCount;
    std::string noItemIcon;  // sprite shown when no power-up is chosen
    engine::Handle<Leaderboard> leaderboard;
    std::function<void()> openLeaderboard;  // shows the board screen; the board's own Open when empty
    engine::Handle<MissionUI> missionPopup;
    engine::Handle<engine::Button> runButton;
    engine::Handle<engine::GameObject> tutorialBlocker;
    engine::Handle<engine::GameObject> tutorialPrompt;
    std::shared_ptr<const engine::AudioClip> menuTheme;
    engine::Template* quillanCharacter = nullptr;  // the hero shown on the stand
    engine::Handle<CharacterInputController> characterController;  // the runner that carries the power-up
    std::function<void()> openSettings;  // the settings popup, set by the scene
    static constexpr const char* k_RaceLabel = "Race your best";
    engine::Handle<engine::Button> raceButton;  // shown while a best run is kept
    RunServices* runServices = nullptr;          // where the best run is kept
    // Tells the run state being entered whether its run races the best run; set by the scene.
    std::function<void(AState& run, bool raceBest)> handOverRace;
    // Gives the run state being entered the modifier for its run (null stands for the plain
    // one) and answers the plain one the loadout keeps for the run after; set by the scene
    // along with the run state. When empty the loadout keeps its modifier.
    std::function<std::shared_ptr<Modifier>(AState& run, std::shared_ptr<Modifier> modifier)> handOverModifier;

private:
    void CallingPlayerInput();
    void StartRun(bool raceBest);
    void ShowTheme();  // starts PopulateTheme in place of one still looking
    static void SetLabel(engine::Button& button, const std::string& text);

    ConsumableType m_PowerupToUse = ConsumableType::NONE;
    engine::Handle<engine::GameObject> m_Character;  // the copy on the stand
    int m_UsedPowerupIndex = 0;                      // the chooser's place among the kinds, 0 to 4
    bool m_IsLoadingCharacter = false;
    std::shared_ptr<Modifier> m_CurrentModifier;  // null until set: the plain modifier
    int k_UILayer = 0;  // (sic) the layer named "UI", looked up on entry
    engine::Handle<engine::GameObject> newChar;  // the copy being set up
    engine::RoutineId m_ThemeRoutine;            // the theme lookup, while it runs
    bool m_RaceBest = false;                     // the run being started races the best run
};

}  // namespace game
