/*
 * Wraps a recipe in a clip of one track and one note, which the synthesiser renders and scales to
 * peak at the recipe's volume.
 */
#include "game/content/SoundSynth.h"

#include <algorithm>

#include "game/content/ClipRecipe.h"
#include "game/content/Synthesizer.h"

namespace game::content {

std::shared_ptr<const engine::AudioClip> SynthesizeSound(const SoundRecipe& recipe, int sampleRate) {
    ClipRecipe clip;
    clip.name = recipe.name;
    clip.sampleRate = sampleRate;
    clip.seconds = recipe.seconds;
    clip.volume = recipe.volume;
    SynthTrack track;
    track.instrument.wave = Waveform::SINE;
    track.instrument.attack = 0.004f;
    track.instrument.decay = recipe.seconds * 0.9f;
    track.instrument.sustain = 0.0f;
    // Below 0.12 s the quarter wins: a 0.08 s sound fades out over 0.02 s.
    track.instrument.release = std::min(0.03f, recipe.seconds * 0.25f);
    track.instrument.noise = recipe.noise;
    track.instrument.noiseHz = 4000.0f;
    // Spans the whole clip; a pitch of zero or below leaves it silent.
    track.notes.push_back({0.0, recipe.seconds, recipe.fromHz, recipe.toHz, 1.0f});
    clip.tracks.push_back(std::move(track));
    return Synthesizer::Render(clip);
}

}  // namespace game::content
