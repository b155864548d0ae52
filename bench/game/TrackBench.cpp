// One frame of a moving run in steady state (track manager, runner, world curve), the same
// with the autoplay bot playing, one frame of the run in full swing as the game scene plays it
// (bot, coins, obstacles, a magnet in effect, the run screen's power-ups), and one segment
// placement, on the game's own content. Each frame benchmark also reports the heap allocations
// a frame makes and how many copies the run's pools had to add.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "AllocationCount.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "game/Autoplay/AutoplayBot.h"
#include "game/Consumable/Types/CoinMagnet.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/MainScene.h"
#include "game/scenes/RunWorld.h"

namespace {

constexpr float k_Frame = 1.0f / 60.0f;
// Past the countdown and the acceleration: the steady state of a long run.
constexpr int k_WarmUpFrames = 60 * 35;

struct MovingRun {
    engine::World world;
    engine::Engine engine{world};
    game::LocalRunServices services;
    game::scenes::RunWorld run;

    MovingRun() {
        engine::Time::Reset();
        auto content = game::content::ContentLibrary::Instance().Ensure(world);
        if (!content) throw std::runtime_error(content.error());
        world.BeginAssembly();
        run = game::scenes::RunWorldBuilder::Build(world, *content.value(), &services);
        world.EndAssembly();
        run.trackManager->SetTrackSeed(42);
        run.trackManager->Begin();
        run.characterController->CheatInvincible(true);  // obstacles must not end the run being timed
        for (int i = 0; i < k_WarmUpFrames; ++i) engine.Step(k_Frame);
    }
};

// Frames of a run, with or without the bot; counts what they allocate and what the pools add.
void RunFrames(benchmark::State& state, engine::Engine& engine, game::TrackManager& track, game::AutoplayBot* bot,
               const char* title) {
    const uint64_t allocationsBefore = AllocationCount::total();
    const size_t copiesBefore = track.pools().madeCount();
    AllocationCount::StartRecording();
    for (auto _ : state) {
        if (bot) bot->BeforeFrame();
        engine.Step(k_Frame);
    }
    AllocationCount::StopRecording(title);
    const uint64_t allocations = AllocationCount::total() - allocationsBefore;
    const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["pool_growth"] = static_cast<double>(track.pools().madeCount() - copiesBefore);
    state.counters["distance"] = track.worldDistance();
    // Simulated seconds per wall-clock second, at 60 frames a simulated second.
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void BM_MovingRunFrame(benchmark::State& state) {
    MovingRun run;
    RunFrames(state, run.engine, *run.run.trackManager, nullptr, "moving run frame");
}
BENCHMARK(BM_MovingRunFrame)->Unit(benchmark::kMicrosecond);

// The run in full swing with the bot looking down the road and playing.
void BM_AutoplayRunFrame(benchmark::State& state) {
    MovingRun run;
    game::AutoplayBot bot(*run.run.trackManager, *run.run.characterController,
                          run.world.System<engine::InputSystem>());
    for (int i = 0; i < 60; ++i) {  // its first looks
        bot.BeforeFrame();
        run.engine.Step(k_Frame);
    }
    RunFrames(state, run.engine, *run.run.trackManager, &bot, "autoplay run frame");
    state.counters["bot_scans"] = bot.counters().scans;
}
BENCHMARK(BM_AutoplayRunFrame)->Unit(benchmark::kMicrosecond);

// The game scene as the headless run plays it: its run screen ticks the power-ups and keeps
// their icons, the bot plays, pickups and power-ups are taken as they come, and a magnet stays
// in effect throughout, pulling coins in every frame.
struct FullSwingRun {
    engine::World world;
    engine::Engine engine{world};
    game::TrackManager* track = nullptr;
    game::CharacterInputController* runner = nullptr;
    std::optional<game::AutoplayBot> bot;

    FullSwingRun() {
        engine::Time::Reset();
        if (auto content = game::content::ContentLibrary::Instance().Ensure(world); !content)
            throw std::runtime_error(content.error());
        world.SetBuildList({game::scenes::MainScene::Recipe({std::make_shared<game::LocalRunServices>(), nullptr, 42, false})});
        if (!world.LoadSceneNow("Main") || !game::scenes::MainScene::StartRun(world))
            throw std::runtime_error("the game scene could not be built or its run started");
        track = world.FindObjectOfType<game::TrackManager>(true);
        runner = world.FindObjectOfType<game::CharacterInputController>(true);
        if (!track || !runner) throw std::runtime_error("the game scene has no run");
        bot.emplace(*track, *runner, world.System<engine::InputSystem>());
        Frame();  // the run begins on the first frame, which also clears the runner's switch
        runner->CheatInvincible(true);
        while (!track->isMoving()) Frame();

        // A magnet taken from the track's own pickups, lasting for good.
        for (engine::Template* powerup : track->consumableDatabase->consumbales) {
            if (!dynamic_cast<game::CoinMagnet*>(powerup->PrototypeComponent<game::Consumable>())) continue;
            engine::GameObject& copy = track->pools().Get(*powerup, glm::vec3(0.0f, -50.0f, 0.0f), glm::quat(1, 0, 0, 0));
            auto* magnet = copy.GetComponent<game::CoinMagnet>();
            magnet->duration = 1.0e9f;
            runner->UseConsumable(*magnet);
        }
        for (int i = 0; i < k_WarmUpFrames; ++i) Frame();
    }

    void Frame() {
        bot->BeforeFrame();
        engine.Step(k_Frame);
    }
};

void BM_FullSwingFrame(benchmark::State& state) {
    FullSwingRun run;
    RunFrames(state, run.engine, *run.track, &*run.bot, "full swing frame");
    state.counters["coins"] = run.runner->coins();
    state.counters["powerups"] = static_cast<double>(run.runner->consumables().size());
}
BENCHMARK(BM_FullSwingFrame)->Unit(benchmark::kMicrosecond);

void BM_SpawnNewSegment(benchmark::State& state) {
    MovingRun run;
    game::TrackManager& track = *run.run.trackManager;
    int placed = 0;
    for (auto _ : state) {
        track.SpawnNewSegment();
        // Keep the track from growing without end: every 64 placements, tear the segments
        // down outside the timing (placement itself needs no running world).
        if (++placed % 64 == 0) {
            state.PauseTiming();
            track.End();
            run.engine.Step(k_Frame);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SpawnNewSegment)->Unit(benchmark::kMicrosecond);

}  // namespace
