#include "engine/ui/Image.h"

#include <algorithm>

namespace engine {

void Image::SetFillAmount(float amount) {
    if (amount != amount) return;  // NaN: keep what shows
    m_FillAmount = std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace engine
