// One frame of a moving run in steady state (track manager, runner, world curve), the same
// with the autoplay bot playing, and one segment placement, on the game's own content. Each
// frame benchmark also reports the heap allocations a frame makes.
#include <benchmark/benchmark.h>

#include <optional>

#include "AllocationCount.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "game/Autoplay/AutoplayBot.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/RunWorld.h"

namespace {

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
        // Past the countdown and the acceleration: the steady state of a long run.
        for (int i = 0; i < 60 * 35; ++i) engine.Step(1.0f / 60.0f);
    }
};

// Frames of the run, with or without the bot; counts what they allocate.
void RunFrames(benchmark::State& state, MovingRun& run, game::AutoplayBot* bot) {
    const uint64_t allocationsBefore = AllocationCount::total();
    for (auto _ : state) {
        if (bot) bot->BeforeFrame();
        run.engine.Step(1.0f / 60.0f);
    }
    const uint64_t allocations = AllocationCount::total() - allocationsBefore;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["distance"] = run.run.trackManager->worldDistance();
    // Simulated seconds per wall-clock second, at 60 frames a simulated second.
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void BM_MovingRunFrame(benchmark::State& state) {
    MovingRun run;
    RunFrames(state, run, nullptr);
}
BENCHMARK(BM_MovingRunFrame)->Unit(benchmark::kMicrosecond);

// The run in full swing with the bot looking down the road and playing.
void BM_AutoplayRunFrame(benchmark::State& state) {
    MovingRun run;
    game::AutoplayBot bot(*run.run.trackManager, *run.run.characterController,
                          run.world.System<engine::InputSystem>());
    for (int i = 0; i < 60; ++i) {  // its first looks
        bot.BeforeFrame();
        run.engine.Step(1.0f / 60.0f);
    }
    RunFrames(state, run, &bot);
    state.counters["bot_scans"] = bot.counters().scans;
}
BENCHMARK(BM_AutoplayRunFrame)->Unit(benchmark::kMicrosecond);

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
            run.engine.Step(1.0f / 60.0f);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SpawnNewSegment)->Unit(benchmark::kMicrosecond);

}  // namespace
