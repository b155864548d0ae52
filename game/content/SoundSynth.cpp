#include "game/content/SoundSynth.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace game::content {

std::shared_ptr<const engine::AudioClip> SynthesizeSound(const SoundRecipe& recipe, int sampleRate) {
    const size_t frames = static_cast<size_t>(std::ceil(recipe.seconds * static_cast<float>(sampleRate)));
    std::vector<float> samples(frames);
    uint32_t noiseState = 0x2545F491u;  // the same noise every time, so runs sound the same
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        const float hz = recipe.fromHz + (recipe.toHz - recipe.fromHz) * t;
        phase += 2.0 * std::numbers::pi * hz / sampleRate;
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        const float noise = static_cast<float>(noiseState) / 4294967295.0f * 2.0f - 1.0f;
        const float tone = static_cast<float>(std::sin(phase));
        const float envelope = std::fmin(1.0f, t * 40.0f) * (1.0f - t);
        samples[i] = recipe.volume * envelope * ((1.0f - recipe.noise) * tone + recipe.noise * noise);
    }
    return engine::AudioClip::FromFloat(recipe.name, std::move(samples), 1, sampleRate);
}

}  // namespace game::content
