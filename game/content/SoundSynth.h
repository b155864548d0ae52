#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "game/content/ContentTypes.h"

namespace game::content {

// Makes a short sound effect from its recipe: a sine sliding from one pitch to the other, with
// soft noise, a quick fade in and a decay to silence, through the band-limited synthesiser.
std::shared_ptr<const engine::AudioClip> SynthesizeSound(const SoundRecipe& recipe, int sampleRate = 44100);

}  // namespace game::content
