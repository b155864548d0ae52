#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "game/content/ClipRecipe.h"

namespace game::content {

// Renders clip recipes into mono clips. Tones are added up partial by partial and no partial
// is made above the band limit, so a rising pitch never folds back down from the top of the
// band; every note starts and ends on a smooth ramp at silence, so nothing clicks, and a
// tune's clip starts and ends at zero and loops without a seam.
class Synthesizer {
public:
    // The highest frequency a clip at this rate holds, well below half the rate.
    static float BandLimit(int sampleRate);

    static std::shared_ptr<const engine::AudioClip> Render(const ClipRecipe& recipe);
    // The samples alone (tests and the benchmark look at them).
    static std::vector<float> RenderSamples(const ClipRecipe& recipe);
};

}  // namespace game::content
