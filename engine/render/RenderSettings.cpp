/*
 * Turns a distance into a fog amount by computing the visible share for the chosen mode and
 * returning its complement.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <cmath>

namespace engine {

float RenderSettings::FogAmount(float distance) const {
    if (!fog) return 0.0f;
    float visible = 1.0f;
    switch (fogMode) {
    case FogMode::Linear: {
        const float span = fogEndDistance - fogStartDistance;
        // With start 0 and end 300, distance 75 leaves 225 / 300 = 0.75 visible, so fog 0.25. A
        // span of zero or less becomes a step at the end distance.
        visible = span > 0.0f ? (fogEndDistance - distance) / span : (distance < fogEndDistance ? 1.0f : 0.0f);
        break;
    }
    case FogMode::Exponential:
        visible = std::exp(-fogDensity * distance);
        break;
    case FogMode::ExponentialSquared:
        visible = std::exp(-(fogDensity * distance) * (fogDensity * distance));
        break;
    }
    return 1.0f - std::clamp(visible, 0.0f, 1.0f);
}

}  // namespace engine
