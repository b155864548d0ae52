/*
 * Works out how many screen pixels one reference pixel covers and from that the frame in which the
 * canvas's tree is laid out. While enabled, the canvas is registered with the world's EventSystem,
 * which sorts it and hit tests it.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/input/Screen.h"
#include "engine/ui/EventSystem.h"

namespace engine {

float Canvas::ScaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    // Written as negated comparisons so that NaN falls back to 1 as well.
    if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f)) return 1.0f;
    // Blend in log space, so that a screen twice as wide and half as tall stays at scale 1.
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float byWidth = std::log2(static_cast<float>(Screen::width()) / referenceResolution.x);
    float byHeight = std::log2(static_cast<float>(Screen::height()) / referenceResolution.y);
    // A 1080 x 960 screen with a 540 x 960 reference gives logs 1 and 0; a match of 0.5 blends
    // them to 0.5, a scale of about 1.41.
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

UIFrame Canvas::frame() const {
    float scale = ScaleFactor();
    glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    // At scale 2 a 1080 x 1920 screen is 540 x 960 reference pixels.
    return UIFrame{ScreenRect{{0.0f, 0.0f}, screen / scale}, {0.0f, 0.0f}, {scale, scale}};
}

bool Canvas::isRootCanvas() const {
    for (GameObject* above = gameObject().parent(); above; above = above->parent())
        if (above->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::OnEnable() { World::Current().System<EventSystem>().Register(*this); }

void Canvas::OnDisable() {
    if (auto* events = World::Current().FindSystem<EventSystem>()) events->Unregister(*this);
}

}  // namespace engine
