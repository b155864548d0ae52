#pragma once

#include <glm/vec2.hpp>

#include "engine/ui/ScreenRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// A value in [min, max], dragged left to right along the slider's rect.
class Slider : public Selectable {
public:
    float minValue() const { return m_Min; }
    float maxValue() const { return m_Max; }
    bool wholeNumbers() const { return m_WholeNumbers; }
    float value() const { return m_Value; }
    float normalizedValue() const;

    // A reversed range is put the right way round. The value is brought into the new range.
    void SetRange(float min, float max);
    void SetWholeNumbers(bool wholeNumbers);
    // Clamped to the range (and rounded with whole numbers); listeners hear of real changes
    // only. NaN is ignored.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    void SetNormalizedValue(float fraction);

    // Dragging: the value under a screen point of the slider's rect.
    void SetValueFromPointer(glm::vec2 screenPoint, const ScreenRect& rect);

    UIEvent<float> onValueChanged;

private:
    float Constrain(float value) const;
    bool Store(float value);

    float m_Min = 0.0f;
    float m_Max = 1.0f;
    float m_Value = 0.0f;
    bool m_WholeNumbers = false;
};

}  // namespace engine
