// Replaying a ten-minute run from its log, as the server's verifier does: the autoplay bot's
// run of a fixed seed is recorded once, then played again from scratch (world, content, run)
// each iteration. Reports how many times faster than real time the replay goes and the log's
// size.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "game/Replay/RunReplayer.h"

namespace {

constexpr uint32_t k_TenMinutes = 60 * 60 * 10;

const game::RunLog& TenMinuteLog() {
    static const game::RunLog log = [] {
        game::AutoplayRecording run;
        run.seed = 7;
        run.frames = k_TenMinutes;
        auto recorded = game::RunReplayer::RecordAutoplay(run);
        if (!recorded) throw std::runtime_error(recorded.error());
        return recorded.value();
    }();
    return log;
}

void BM_ReplayTenMinuteRun(benchmark::State& state) {
    const game::RunLog& log = TenMinuteLog();
    for (auto _ : state) {
        auto outcome = game::RunReplayer::Replay(log);
        if (!outcome || !(outcome.value().figures == log.figures)) state.SkipWithError("the replay disagreed");
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["run_seconds"] = static_cast<double>(log.figures.frames) / 60.0;
    state.counters["times_real_time"] = benchmark::Counter(static_cast<double>(log.figures.frames) / 60.0,
                                                           benchmark::Counter::kIsIterationInvariantRate);
    state.counters["log_bytes"] = static_cast<double>(log.Write().size());
    state.counters["moves"] = static_cast<double>(log.inputs.size());
}
BENCHMARK(BM_ReplayTenMinuteRun)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
