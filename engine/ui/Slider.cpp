/*
 * Keeps a number inside a range and reports changes to it. Writes to the value go through Store,
 * which applies Constrain and tells whether the value moved. Pointer and normalized input end in
 * SetValue, which notifies listeners of a move, while range and rounding changes adjust the value
 * silently.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/log/Log.h"

namespace engine {

// An empty range, with min equal to max, gives 0 instead of a division by zero.
float Slider::normalizedValue() const { return m_Max > m_Min ? (m_Value - m_Min) / (m_Max - m_Min) : 0.0f; }

void Slider::SetRange(float min, float max) {
    if (std::isnan(min) || std::isnan(max)) {
        Log::Error("Slider range cannot be NaN");
        return;
    }
    if (min > max) std::swap(min, max);
    m_Min = min;
    m_Max = max;
    Store(m_Value);
}

void Slider::SetWholeNumbers(bool wholeNumbers) {
    m_WholeNumbers = wholeNumbers;
    Store(m_Value);
}

void Slider::SetValue(float value) {
    if (Store(value)) onValueChanged.Invoke(m_Value);
}

void Slider::SetValueWithoutNotify(float value) { Store(value); }

void Slider::SetNormalizedValue(float fraction) {
    if (std::isnan(fraction)) return;
    SetValue(m_Min + (m_Max - m_Min) * std::clamp(fraction, 0.0f, 1.0f));
}

void Slider::SetValueFromPointer(glm::vec2 screenPoint, const ScreenRect& rect) {
    if (!(rect.width() > 0.0f)) return;
    SetNormalizedValue((screenPoint.x - rect.min.x) / rect.width());
}

float Slider::Constrain(float value) const {
    if (m_WholeNumbers) value = std::round(value);
    float low = m_Min, high = m_Max;
    // Whole numbers stay whole inside fractional bounds (when a whole number fits at all).
    if (m_WholeNumbers && std::ceil(low) <= std::floor(high)) {
        // Bounds of 0.5 and 3.7 become 1 and 3, so a value of 3.6 rounds to 4 and ends at 3.
        low = std::ceil(low);
        high = std::floor(high);
    }
    return std::clamp(value, low, high);
}

bool Slider::Store(float value) {
    if (std::isnan(value)) return false;
    float constrained = Constrain(value);
    if (constrained == m_Value) return false;
    m_Value = constrained;
    return true;
}

}  // namespace engine
