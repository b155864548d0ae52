// The ghost of the player's best run: a finished run played through the game scene is kept
// as the best run, its trace is where the run's own replay puts the runner frame by frame,
// and a race against it lays the same track with a ghost that stands where the best run's
// runner stood and touches nothing of the player's run.

#include "FlowFixture.h"

#include <cmath>
#include <vector>

#include "engine/input/InputSystem.h"
#include "engine/input/KeyCode.h"
#include "game/Autoplay/AutoplayBot.h"
#include "game/Ghost/GhostRunner.h"
#include "game/GameManager/GameOverState.h"
#include "game/Replay/BestRun.h"
#include "game/Replay/RunReplayer.h"

using namespace flow_test;

namespace {

// What a run came to, as the player's world counted it.
struct RunOutcome {
    game::RunFigures figures;
    int livesLost = 0;
    std::vector<float> missionProgress;  // what the run added to each mission

    bool operator==(const RunOutcome&) const = default;
};

struct GhostRace : FlowFixture {
    std::vector<float> missionsBefore;
    int livesBefore = 0;

    game::GhostRunner& ghost() { return *run().ghost; }

    void NoteTheStart() {
        missionsBefore.clear();
        for (const auto& mission : game::PlayerData::instance()->missions) missionsBefore.push_back(mission->progress);
        livesBefore = runner().currentLife();
    }
    RunOutcome Outcome() {
        RunOutcome outcome;
        outcome.figures = {track().score().Get(), track().worldDistance(), runner().coins(), runner().premium(), 0};
        outcome.livesLost = livesBefore - runner().currentLife();
        const auto& missions = game::PlayerData::instance()->missions;
        for (size_t i = 0; i < missions.size() && i < missionsBefore.size(); ++i)
            outcome.missionProgress.push_back(missions[i]->progress - missionsBefore[i]);
        return outcome;
    }
    // Missions as they stood before the best run, so that a race adds to the same values.
    void PutTheMissionsBack(const std::vector<float>& progress) {
        const auto& missions = game::PlayerData::instance()->missions;
        ASSERT_EQ(missions.size(), progress.size());
        for (size_t i = 0; i < missions.size(); ++i) missions[i]->progress = progress[i];
    }

    // A run from the loadout's run button with a few moves and the bot's play, into the obstacles, given up at
    // the second chance; back at the loadout afterwards.
    RunOutcome PlayTheBestRun() {
        StartRun();
        NoteTheStart();
        game->Frames(20);
        for (engine::KeyCode key : {engine::KeyCode::LeftArrow, engine::KeyCode::UpArrow, engine::KeyCode::RightArrow,
                                    engine::KeyCode::RightArrow, engine::KeyCode::DownArrow, engine::KeyCode::LeftArrow}) {
            game->PressKey(key);
            game->Frames(25);
        }
        // Then the bot's hands for a while, far enough for the world to move back to the
        // origin, before the runner is left to the obstacles.
        game::AutoplayBot bot(track(), runner(), game->world().System<engine::InputSystem>());
        for (int frame = 0; frame < 60 * 25 && runner().currentLife() > 0; ++frame) {
            bot.BeforeFrame();
            game->Frames(1);
        }
        RunUntilDeath();
        game->Frames(1);
        RunOutcome outcome = Outcome();
        GiveUpAndGoBack();
        return outcome;
    }
    void GiveUpAndGoBack() {
        game->Seconds(2.1);
        EXPECT_TRUE(Press(std::string(k_Popup) + "GiveUp"));
        EXPECT_EQ(Top(), "GameOver");
        auto* results = dynamic_cast<game::GameOverState*>(manager().FindState("GameOver"));
        ASSERT_NE(results, nullptr);
        ASSERT_TRUE(Until([&] { return results->isEntryDone(); }));
        results->GoToLoadout();
        game->Frames(1);
        ASSERT_EQ(Top(), "Loadout");
    }

    // A new game scene (the phone restarted the game), up to the loadout as the first run's was,
    // then "Race your best" in place of the run button.
    void RaceFromAFreshScene() {
        game.reset();
        engine::Time::Reset();
        LoadMain();
        auto* loadout = dynamic_cast<game::LoadoutState*>(manager().topState());
        ASSERT_NE(loadout, nullptr);
        if (ads()) ads()->doneFirstTIme = false;
        ASSERT_TRUE(Until([&] { return loadout->runButton->isInteractable(); }, 600));
        ASSERT_TRUE(game->IsActive("LoadoutCanvas/RaceButton")) << "offered once a best run is kept";
        ASSERT_EQ(game->TextOf("LoadoutCanvas/RaceButton/Text").value_or(""), "Race your best");
        engine::Result<void> clicked = game->ClickButton("LoadoutCanvas/RaceButton");
        ASSERT_TRUE(clicked) << clicked.error();
        ASSERT_EQ(Top(), "Game");
    }

    // The player makes the best run's moves at the best run's frames, as its replay would.
    void PlayTheMovesOf(const game::RunLog& log) {
        auto next = std::make_shared<size_t>(0);
        runner().replayInput = [&log, next](game::CharacterInputController& control) {
            while (*next < log.inputs.size() && log.inputs[*next].frame <= control.runFrame())
                control.Perform(log.inputs[(*next)++].action);
        };
    }
};

}  // namespace

// The trace kept with the best run is where the run's own replay (the server's check of the
// score) puts the runner at every sampled frame, to the trace's precision, up to its end.
TEST_F(GhostRace, TheGhostFollowsTheStoredRunFrameByFrame) {
    PlayTheBestRun();
    std::shared_ptr<const game::BestRun> best = game::PlayerData::instance()->bestRun();
    ASSERT_NE(best, nullptr) << "the first run that scored is the best run";
    EXPECT_EQ(best->log, run().runLog());
    EXPECT_EQ(best->trace, run().runTrace());
    EXPECT_GE(best->trace.lastFrame() + best->trace.step, best->log.figures.frames) << "the trace covers the run";
    game.reset();
    engine::Time::Reset();

    const game::RunTrace& trace = best->trace;
    int compared = 0;
    float widest = 0.0f, highest = 0.0f;
    auto replayed = game::RunReplayer::Replay(
        best->log, {}, [&](uint32_t frame, const game::TrackManager& replayTrack, const game::CharacterInputController& replayRunner) {
            if (frame % trace.step != 0 || frame > trace.lastFrame()) return;
            const glm::vec3 body = replayRunner.characterCollider->transform().localPosition();
            const game::RunTrace::Point ghost = trace.At(frame);
            EXPECT_NEAR(ghost.lateral, body.x, game::RunTrace::k_Quantum) << "frame " << frame;
            EXPECT_NEAR(ghost.height, body.y, game::RunTrace::k_Quantum) << "frame " << frame;
            EXPECT_NEAR(ghost.distance, replayTrack.worldDistance(), game::RunTrace::k_Quantum) << "frame " << frame;
            widest = std::max(widest, std::fabs(body.x));
            highest = std::max(highest, body.y);
            ++compared;
        });
    ASSERT_TRUE(replayed) << replayed.error();
    EXPECT_EQ(replayed.value().figures, best->log.figures);
    EXPECT_GT(compared, 100);
    EXPECT_GT(widest, 0.5f) << "the run changed lanes";
    EXPECT_GT(highest, 0.3f) << "the run jumped";
}

// Racing the best run with its moves is the best run again: the same track, the ghost where
// the runner is at every frame and a lead of nothing, and the same coins, premium, score,
// hits and missions as the run that had no ghost beside it. Then, with the ghost set off in
// the settings, the race is the same run with no ghost and no marker.
TEST_F(GhostRace, ARaceIsTheSameTrackWithAGhostThatTouchesNothing) {
    std::vector<float> missionsAtFirst;
    for (const auto& mission : game::PlayerData::instance()->missions) missionsAtFirst.push_back(mission->progress);
    const RunOutcome first = PlayTheBestRun();
    std::shared_ptr<const game::BestRun> best = game::PlayerData::instance()->bestRun();
    ASSERT_NE(best, nullptr);
    const uint32_t seed = best->log.seed;

    for (bool ghostShown : {true, false}) {
        SCOPED_TRACE(ghostShown ? "with the ghost" : "with the ghost set off");
        profile().showGhost = ghostShown;
        PutTheMissionsBack(missionsAtFirst);
        RaceFromAFreshScene();
        EXPECT_TRUE(run().race() != nullptr);
        PlayTheMovesOf(best->log);
        ASSERT_TRUE(Until([&] { return track().isLoaded; }, 5));
        EXPECT_EQ(track().runSeed(), seed) << "the best run's track";
        EXPECT_EQ(track().trackSeed(), this->seed) << "the race's seed is for the race only";
        NoteTheStart();
        int shownFrames = 0, sampledFrames = 0, originShifts = 0;
        float lastZ = runner().transform().position().z;
        for (int frame = 0; frame < 60 * 120 && runner().currentLife() > 0; ++frame) {
            game->Frames(1);
            EXPECT_EQ(ghost().isRacing(), ghostShown);
            if (runner().transform().position().z < lastZ - 1.0f) ++originShifts;
            lastZ = runner().transform().position().z;
            if (!ghostShown) {
                EXPECT_FALSE(ghost().isShown());
                EXPECT_FALSE(Shown("WholeUI/GhostLead"));
                continue;
            }
            if (!ghost().isShown()) continue;
            ++shownFrames;
            const glm::vec3 at = ghost().body()->transform().position();
            const glm::vec3 player = runner().characterCollider->transform().position();
            // On a sampled frame the ghost is where the runner is; between samples it takes
            // the straight way from one to the next, well within a lane.
            if (runner().runFrame() % best->trace.step == 0) {
                ASSERT_LT(glm::length(at - player), 0.01f) << "frame " << runner().runFrame();
                EXPECT_NEAR(ghost().lead(), 0.0f, game::RunTrace::k_Quantum);
                ++sampledFrames;
            } else {
                ASSERT_LT(glm::length(at - player), 0.5f) << "frame " << runner().runFrame();
            }
            if (track().isLoaded && !run().isFinished()) {
                ASSERT_TRUE(Shown("WholeUI/GhostLead"));
                EXPECT_EQ(Text("WholeUI/GhostLead"), "+0m");
            }
        }
        ASSERT_LE(runner().currentLife(), 0);
        game->Frames(1);
        if (ghostShown) {
            EXPECT_GT(shownFrames, 600);
            EXPECT_GT(sampledFrames, shownFrames / 5);
            EXPECT_GT(originShifts, 0) << "the world moved back to the origin under the ghost";
        }
        EXPECT_EQ(Outcome(), first) << "the ghost took nothing, hit nothing, counted nothing";
        GiveUpAndGoBack();
        EXPECT_EQ(game::PlayerData::instance()->bestRun(), best) << "as good is not better";
    }
}

// A player who does not play the best run's moves falls behind at the first hit: the ghost
// runs on ahead, as far along the track as the marker says, and its lead grows.
TEST_F(GhostRace, TheGhostStandsAsFarAheadAsTheMarkerSays) {
    PlayTheBestRun();
    ASSERT_NE(game::PlayerData::instance()->bestRun(), nullptr);
    RaceFromAFreshScene();
    ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
    int compared = 0;
    float mostBehind = 0.0f;
    for (int frame = 0; frame < 60 * 120 && runner().currentLife() > 0; ++frame) {
        game->Frames(1);
        if (run().isFinished()) break;
        ASSERT_TRUE(Shown("WholeUI/GhostLead"));
        EXPECT_EQ(Text("WholeUI/GhostLead"), game::GhostRunner::LeadText(ghost().lead()));
        mostBehind = std::min(mostBehind, ghost().lead());
        if (!ghost().isShown()) continue;
        // Along the runner's way: ahead when the lead is below 0. The track bends a little,
        // so the straight line to the ghost is a little shorter than the way along it.
        const glm::vec3 forward = runner().transform().rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
        const float along = glm::dot(ghost().body()->transform().position() - runner().transform().position(), forward);
        EXPECT_NEAR(along, -ghost().lead(), 0.5f + 0.05f * std::fabs(ghost().lead())) << "frame " << runner().runFrame();
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_LT(mostBehind, -5.0f) << "the ghost got away";
}

// The settings popup turns the ghost off; the profile keeps it there (saved on closing, loaded
// again on the next sign-in).
TEST_F(GhostRace, TheSettingTurnsTheGhostOffAndIsStored) {
    LoadMain();
    auto* loadout = dynamic_cast<game::LoadoutState*>(manager().topState());
    ASSERT_NE(loadout, nullptr);
    loadout->OpenSettings();
    const std::string toggle = "SettingsCanvas/SettingPopup/Card/GhostToggle";
    ASSERT_TRUE(game->IsActive(toggle));
    EXPECT_EQ(game->TextOf(toggle + "/Text").value_or(""),
              "Ghost of your best: on");
    ASSERT_TRUE(game->ClickButton(toggle));
    EXPECT_FALSE(profile().showGhost);
    EXPECT_EQ(game->TextOf(toggle + "/Text").value_or(""),
              "Ghost of your best: off");
    ASSERT_TRUE(game->ClickButton("SettingsCanvas/SettingPopup/Card/Close"));
    Await(game::PlayerData::instance()->WaitForSaves());
    profile().showGhost = true;
    Await(game::PlayerData::instance()->Read());
    EXPECT_FALSE(profile().showGhost) << "the stored profile has it off";
}

// Without a best run there is nothing to race: no button, and a plain run has no ghost.
TEST_F(GhostRace, WithoutABestRunThereIsNoRaceAndNoGhost) {
    LoadMain();
    auto* loadout = dynamic_cast<game::LoadoutState*>(manager().topState());
    ASSERT_NE(loadout, nullptr);
    game->Frames(5);
    EXPECT_FALSE(game->IsActive("LoadoutCanvas/RaceButton"));
    loadout->RaceBest();
    EXPECT_EQ(Top(), "Loadout") << "the race needs a best run";
    PressRun();
    ASSERT_TRUE(Until([&] { return track().isMoving(); }, 600));
    EXPECT_FALSE(ghost().isRacing());
    EXPECT_EQ(run().race(), nullptr);
    EXPECT_FALSE(Shown("WholeUI/GhostLead"));
}
