#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "game/content/ContentTypes.h"

namespace game::content {

// Makes a short sound effect from its recipe: a sine sweep with noise and a fade out.
std::shared_ptr<const engine::AudioClip> SynthesizeSound(const SoundRecipe& recipe, int sampleRate = 22050);

}  // namespace game::content
