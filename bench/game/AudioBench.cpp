// The start-up cost of the game's sound: every tune, layer and effect of content/audio made by
// the synthesiser, all at once as the game makes them (one clip a thread) and the longest tune
// alone; reported as seconds of audio made per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/content/AudioLibrary.h"
#include "game/content/AudioRecipeReader.h"
#include "game/content/ContentLoader.h"
#include "game/content/Synthesizer.h"

namespace {

std::vector<game::content::ClipRecipe> Recipes() {
    const std::string folder = game::content::ContentLoader::DefaultFolder();
    std::vector<game::content::ClipRecipe> all = game::content::AudioRecipeReader::ReadFile(folder, "audio/music.json");
    for (auto& recipe : game::content::AudioRecipeReader::ReadFile(folder, "audio/effects.json")) all.push_back(recipe);
    return all;
}

void BM_MakeAllGameAudio(benchmark::State& state) {
    double seconds = 0.0;
    for (const auto& recipe : Recipes()) seconds += recipe.seconds;
    auto& library = game::content::AudioLibrary::Instance();
    for (auto _ : state) {
        library.Reset();
        if (!library.Ensure()) state.SkipWithError("the recipes do not read");
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MakeAllGameAudio)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderOneTune(benchmark::State& state) {
    game::content::ClipRecipe longest;
    for (const auto& recipe : Recipes())
        if (recipe.seconds > longest.seconds) longest = recipe;
    for (auto _ : state) benchmark::DoNotOptimize(game::content::Synthesizer::RenderSamples(longest));
    state.SetLabel(longest.name);
    state.counters["audio_s_per_s"] =
        benchmark::Counter(longest.seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderOneTune)->Unit(benchmark::kMillisecond);

}  // namespace
