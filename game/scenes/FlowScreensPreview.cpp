/*
 * Assembles one game scene for a screen name and then drives it to that screen. The recipe's
 * callback fills in the player's data, builds the run world, boards and missions popup, and passes
 * these to the loadout and results screens, whose states go into one GameManager. A director
 * component carries the name into the running scene: its start handles the popup, the loadout and
 * the beginning of a run, its update the later move to the results. If the content can't be had,
 * the callback returns early and adds nothing.
 */
#include "game/scenes/FlowScreensPreview.h"

#include "engine/core/Time.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/LoadoutState.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/GameOverScreen.h"
#include "game/scenes/LeaderboardScreens.h"
#include "game/scenes/LoadoutScreen.h"
#include "game/scenes/MissionScreens.h"
#include "game/scenes/RunWorld.h"

namespace game::scenes {

namespace {

// Moves the preview on to what it shows: the results after a few seconds of a run, or the
// missions popup over the loadout.
class PreviewDirector : public engine::Component {
public:
    std::string screen;
    engine::Handle<GameManager> manager;
    engine::Handle<TrackManager> track;
    MissionScreens missions;
    std::shared_ptr<RunServices> services;  // kept alive with the scene

protected:
    void OnStart() override {
        if (screen == "missions") missions.Open();
        // Works only if the loadout is already on top when this start runs; the cast gives null
        // for another state or for none, and then nothing changes.
        if (screen == "loadout" && manager)
            if (auto* loadout = dynamic_cast<LoadoutState*>(manager->topState())) loadout->ChangeConsumable(-1);
        if (screen == "gameover" && track) {
            // The seed goes in before Begin, so the run starts with it.
            track->SetTrackSeed(3);
            track->Begin();
        }
    }
    void OnUpdate() override {
        m_Elapsed += engine::Time::deltaTime();
        // Elapsed time stays above the limit once past it, so the flag keeps the switch to a
        // single frame. At 60 frames a second that comes after about 420 frames.
        if (screen == "gameover" && !m_Switched && m_Elapsed > k_RunSeconds && manager) {
            m_Switched = true;
            if (track) track->StopMove();
            manager->SwitchState("GameOver");
        }
    }

private:
    static constexpr float k_RunSeconds = 7.0f;
    float m_Elapsed = 0.0f;
    bool m_Switched = false;
};

}  // namespace

// The names match exactly, case included, and have to agree with those the director compares.
bool FlowScreensPreview::Shows(const std::string& screen) {
    return screen == "loadout" || screen == "gameover" || screen == "missions";
}

engine::SceneRecipe FlowScreensPreview::Recipe(std::string screen, std::shared_ptr<RunServices> services) {
    // Made once per call and captured by the callback, so each build of this recipe shares the
    // same services.
    if (!services) services = std::make_shared<LocalRunServices>();
    return {k_SceneName, [screen, services](engine::Scene& scene) {
                engine::World& world = scene.world();
                auto content = content::ContentLibrary::Instance().Ensure(world);
                if (!content) return;
                // The throwaway player of a preview is not asked for a name over the screen.
                // Its stock, in memory only, gives the choosers something to show.
                if (PlayerData* profile = PlayerData::instance()) {
                    GameData& data = profile->gameData;
                    data.inputNameDone = true;
                    data.consumables[ConsumableType::INVINCIBILITY] = 2;
                    data.consumables[ConsumableType::COIN_MAG] = 1;
                    // A list of two or more themes is kept; a shorter one is replaced as a whole,
                    // not added to.
                    if (data.themes.size() < 2) data.themes = {RunWorldBuilder::k_ThemeName, "Night"};
                    // One mission done, to show its claim button.
                    if (screen == "missions" && !profile->missions.empty())
                        profile->missions.front()->progress = profile->missions.front()->max;
                }
                RunWorld run = RunWorldBuilder::Build(world, *content.value(), services.get());
                LeaderboardScreens boards = LeaderboardScreens::Build(world);
                MissionScreens missions = MissionScreens::Build(world);
                LoadoutScreen loadout = LoadoutScreen::Build(world, run, *content.value(), boards, missions);
                GameOverScreen results = GameOverScreen::Build(world, run, boards, missions);
                auto& manager = world.CreateObject("GameManager").AddComponent<GameManager>();
                // The director switches to the results by name, so their state has to be in this
                // list too.
                manager.states = {loadout.state, results.state};
                manager.m_ConsumableDatabase = content.value()->consumables.get();
                auto& director = world.CreateObject("PreviewDirector").AddComponent<PreviewDirector>();
                director.screen = screen;
                director.manager = &manager;
                director.track = run.trackManager;
                director.missions = missions;
                // The run world was given a bare pointer; this shared copy keeps the services
                // alive for as long as the director lives.
                director.services = services;
            }};
}

}  // namespace game::scenes
