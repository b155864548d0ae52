#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/ui/UIFrame.h"

namespace engine {

// The root of a UI tree. Layout happens in reference pixels, scaled to the screen; canvases
// with a higher sort order draw above (and take pointer input before) lower ones. Showing or
// hiding the canvas object shows or hides everything below it.
// A canvas placed below another canvas is laid out as an ordinary node of its parent tree.
class Canvas : public Component {
public:
    enum class ScaleMode {
        ConstantPixelSize,    // one reference pixel is `scaleFactor` screen pixels
        ScaleWithScreenSize,  // the reference resolution is stretched to the screen
    };

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{540.0f, 960.0f};
    // 0 follows the screen width, 1 the height, values between blend the two.
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1.0f;  // ConstantPixelSize only
    int sortOrder = 0;

    // Screen pixels per reference pixel for the current screen.
    float ScaleFactor() const;
    // The whole screen, in reference pixels.
    UIFrame frame() const;
    bool isRootCanvas() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
