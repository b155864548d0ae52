#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

// A picture (a named sprite, or a plain rectangle of `color` without one), tinted by `color`.
class Image : public Graphic {
public:
    std::string sprite;  // empty: a plain coloured rectangle

    // How much of the picture shows, from the left edge, 0..1 (for bars and timers).
    float fillAmount() const { return m_FillAmount; }
    void SetFillAmount(float amount);

private:
    float m_FillAmount = 1.0f;
};

}  // namespace engine
