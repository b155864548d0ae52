// One frame of a moving run in steady state (track manager, runner, world curve) and one
// segment placement, on the game's own content.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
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
        run.characterController->CheatInvincible(true);  // obstacles must not end the run being timed
        // Past the countdown and the acceleration: the steady state of a long run.
        for (int i = 0; i < 60 * 35; ++i) engine.Step(1.0f / 60.0f);
    }
};

void BM_MovingRunFrame(benchmark::State& state) {
    MovingRun run;
    for (auto _ : state) run.engine.Step(1.0f / 60.0f);
    state.counters["distance"] = run.run.trackManager->worldDistance();
}
BENCHMARK(BM_MovingRunFrame)->Unit(benchmark::kMicrosecond);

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
