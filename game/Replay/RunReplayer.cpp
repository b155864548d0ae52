#include "game/Replay/RunReplayer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "game/Autoplay/AutoplayBot.h"
#include "game/Characters/Character.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Consumable/ActivePowerups.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/Replay/RunRecorder.h"
#include "game/Themes/ThemeDatabase.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/Tracks/TrackManager.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/RunWorld.h"

namespace game {

namespace {

// The frame work of the run state around the world: the power-ups tick while the run goes
// and end with its last life, which stops the world.
class ReplayDirector : public engine::Component {
public:
    engine::Handle<TrackManager> track;
    ActivePowerups powerups;
    bool finished = false;
    std::function<void()> lastLifeGone;  // called where the run state sees the last life go

protected:
    void OnUpdate() override {
        TrackManager* manager = track.Get();
        CharacterInputController* runner = manager ? manager->characterController.Get() : nullptr;
        if (!runner) return;
        if (manager->isLoaded && !finished && runner->currentLife() <= 0) {
            finished = true;
            if (lastLifeGone) lastLifeGone();
            runner->CleanConsumable();
            // As the run state's end: the runner lies dead, so that the hit's animation does
            // not set the world going again, and the world stands.
            if (Character* player = runner->character.Get()) player->SetAnimatorBool("Dead", true);
            manager->StopMove();
            powerups.Clear(runner);
        }
        if (manager->isLoaded && !finished) powerups.Tick(*runner);
    }
};

// One run's world, built as the game scene builds it, the run begun.
struct Session {
    engine::World world;
    engine::Engine engine{world};
    std::shared_ptr<LocalRunServices> services = std::make_shared<LocalRunServices>();
    TrackManager* track = nullptr;
    CharacterInputController* runner = nullptr;
    ReplayDirector* director = nullptr;
    bool continued = false;

    // The run goes on after its last life with one life, as the run state's second wind does.
    void SecondWind() {
        continued = true;
        runner->SetCurrentLife(1);
        track->SetRerun(true);
        track->Begin();
        director->finished = false;
    }
    // As the run state sees it: in its frame work, which may come a frame after the hit.
    bool lastLifeGone() const { return director->finished; }
    RunFigures Figures() const {
        return {track->score(), track->worldDistance(), runner->coins(), runner->premium(), runner->runFrame()};
    }
};

// `frameBefore`: the length of one frame stepped before the run begins (0: none).
engine::Result<std::unique_ptr<Session>> Open(const RunLog& log, float frameBefore) {
    engine::Time::Reset();
    auto session = std::make_unique<Session>();
    Session& s = *session;
    auto loaded = content::ContentLibrary::Instance().Ensure(s.world);
    if (!loaded) return engine::Failure(loaded.error());
    const content::RegisteredContent& content = *loaded.value();
    s.services->head = log.headAccessory;
    s.services->neck = log.neckAccessory;
    s.services->hand = log.handAccessory;
    std::string problem;
    s.world.SetBuildList({{"Replay", [&](engine::Scene& scene) {
                               engine::World& world = scene.world();
                               scenes::RunWorld run = scenes::RunWorldBuilder::Build(world, content, s.services.get());
                               content.consumables->Load();
                               TrackManager& track = *run.trackManager;
                               track.m_CurrentThemeData = ThemeDatabase::GetThemeData(log.theme);
                               track.QuillanCharacter = content.FindCharacter(log.character);
                               if (!track.m_CurrentThemeData) problem = "the game has no theme \"" + log.theme + "\"";
                               if (!track.QuillanCharacter)
                                   problem = "the game has no character \"" + log.character + "\"";
                               auto& director = world.CreateObject("RunDirector").AddComponent<ReplayDirector>();
                               director.track = &track;
                               s.director = &director;
                               s.track = &track;
                               s.runner = run.characterController.Get();
                           }}});
    if (!s.world.LoadSceneNow("Replay")) return engine::Failure("the run's world could not be built");
    if (!problem.empty()) return engine::Failure(problem);
    if (!s.track || !s.runner || !s.director) return engine::Failure("the run's world has no runner");
    // The all-ones seed is no seed to the track manager; no run draws it (see its clock seed).
    if (log.seed == UINT32_MAX) return engine::Failure("the log's seed is not one a run draws");
    if (!(log.fixedStepPhase >= 0.0f && log.fixedStepPhase < engine::Time::fixedDeltaTime()))
        return engine::Failure("the log's fixed step phase is longer than a step");
    if (frameBefore > 0.0f) s.engine.Step(frameBefore);
    s.track->SetTrackSeed(static_cast<int32_t>(log.seed));
    s.track->SetRerun(false);
    s.track->Begin();
    if (!log.powerups.empty()) {
        engine::Template* carried = ConsumableDatabase::GetConsumbale(static_cast<ConsumableType>(log.powerups.front()));
        if (!carried) return engine::Failure("the game has no power-up of kind " + std::to_string(log.powerups.front()));
        engine::GameObject& object = carried->Instantiate();
        object.SetActive(false);
        s.runner->inventory = object.GetComponent<Consumable>();
    }
    return session;
}

}  // namespace

std::string RunReplayer::GameVersion() { return TARNWICK_GAME_VERSION; }

engine::Result<ReplayOutcome> RunReplayer::Replay(const RunLog& log, const ReplayLimits& limits,
                                                         const FrameObserver& observer) {
    if (log.figures.frames > limits.maxFrames)
        return engine::Failure("the run has " + std::to_string(log.figures.frames) + " frames, more than " +
                               std::to_string(limits.maxFrames) + " are replayed");
    // The physics steps fall among the frames where they fell in the run: one short frame
    // before the run begins leaves the engine owing what it owed then.
    auto opened = Open(log, log.fixedStepPhase);
    if (!opened) return engine::Failure(opened.error());
    Session& s = *opened.value();
    size_t next = 0;
    s.runner->replayInput = [&log, &next](CharacterInputController& runner) {
        while (next < log.inputs.size() && log.inputs[next].frame <= runner.runFrame())
            runner.Perform(log.inputs[next++].action);
    };
    const auto wallStart = std::chrono::steady_clock::now();
    ReplayOutcome outcome;
    std::optional<RunFigures> lastLifeFigures;
    s.director->lastLifeGone = [&] { lastLifeFigures = s.Figures(); };
    uint32_t stepped = 0;
    while (s.runner->runFrame() < log.figures.frames) {
        if (log.secondChanceFrame && !s.continued && s.runner->runFrame() >= *log.secondChanceFrame) {
            lastLifeFigures.reset();
            s.SecondWind();
        }
        s.engine.Step(RunLog::k_FrameSeconds);
        ++stepped;
        if (observer) observer(s.runner->runFrame(), *s.track, *s.runner);
        if (s.lastLifeGone() && (s.continued || !log.secondChanceFrame)) {
            outcome.died = true;
            break;
        }
        // Frames without game time (none should come) must not keep a replay going for ever.
        if (stepped > log.figures.frames + 600u) return engine::Failure("the replay stopped counting frames");
        if (limits.maxWallSeconds > 0.0 && stepped % 256 == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() > limits.maxWallSeconds)
            return engine::Failure("the replay took longer than " + std::to_string(limits.maxWallSeconds) + " s");
    }
    s.runner->replayInput = nullptr;
    outcome.figures = lastLifeFigures ? *lastLifeFigures : s.Figures();
    s.track->End();
    return outcome;
}

engine::Result<RunLog> RunReplayer::RecordAutoplay(const AutoplayRecording& run, const FrameObserver& observer) {
    RunLog request;
    request.seed = run.seed;
    request.theme = scenes::RunWorldBuilder::k_ThemeName;
    request.character = scenes::RunWorldBuilder::k_HeroName;
    auto opened = Open(request, run.stallBeforeRun);
    if (!opened) return engine::Failure(opened.error());
    Session& s = *opened.value();
    RunRecorder recorder;
    RunRecorder::Loadout loadout;
    loadout.theme = request.theme;
    loadout.character = request.character;
    recorder.Begin(*s.track, *s.runner, loadout, GameVersion());
    s.director->lastLifeGone = [&recorder] { recorder.LastLifeGone(); };
    AutoplayBot::Settings settings;
    settings.reactionFrames = run.reactionFrames;
    AutoplayBot bot(*s.track, *s.runner, s.world.System<engine::InputSystem>(), settings);
    const uint32_t frames = run.frames;
    const int secondChanceAfter = run.secondChanceAfter;
    int sinceLastLife = -1;
    uint32_t pausedLeft = run.pauseFrames;
    while (s.runner->runFrame() < frames) {
        if (sinceLastLife >= 0 && sinceLastLife++ == secondChanceAfter) {
            recorder.SecondChance();
            s.SecondWind();
            sinceLastLife = -1;
        }
        const bool paused = pausedLeft > 0 && s.runner->runFrame() >= run.pauseAtFrame;
        if (paused) --pausedLeft;
        engine::Time::SetTimeScale(paused ? 0.0f : 1.0f);
        if (!paused) bot.BeforeFrame();
        s.engine.Step(RunLog::k_FrameSeconds);
        if (observer) observer(s.runner->runFrame(), *s.track, *s.runner);
        if (s.lastLifeGone() && sinceLastLife < 0) {
            if (s.continued || secondChanceAfter < 0) break;
            sinceLastLife = 0;
        }
    }
    engine::Time::SetTimeScale(1.0f);
    s.director->lastLifeGone = nullptr;
    RunLog log = recorder.End();
    s.track->End();
    return log;
}

}  // namespace game
