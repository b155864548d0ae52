#pragma once

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace platform {

// The pieces the ad SDKs build their screens from: a canvas above the game, kept across
// scene loads, and images, labels and buttons placed in reference pixels.
class AdOverlay {
public:
    // A root object with a canvas at `sortOrder`, in the scene that survives loads.
    static engine::GameObject& CreateCanvas(engine::World& world, const std::string& name, int sortOrder);

    static engine::Image& AddImage(engine::GameObject& parent, const std::string& name, glm::vec2 anchor,
                                   glm::vec2 position, glm::vec2 size, glm::vec4 colour, const std::string& sprite = {});
    // A label filling its parent.
    static engine::Text& AddLabel(engine::GameObject& parent, const std::string& text, int fontSize, glm::vec4 colour,
                                  engine::TextAlignment alignment = engine::TextAlignment::MiddleCenter);
    static engine::Text& AddText(engine::GameObject& parent, const std::string& name, glm::vec2 anchor,
                                 glm::vec2 position, glm::vec2 size, const std::string& text, int fontSize,
                                 glm::vec4 colour, engine::TextAlignment alignment = engine::TextAlignment::MiddleCenter);
    // A button: a picture with a caption.
    static engine::Button& AddButton(engine::GameObject& parent, const std::string& name, glm::vec2 anchor,
                                     glm::vec2 position, glm::vec2 size, glm::vec4 colour, const std::string& caption,
                                     int fontSize, glm::vec4 captionColour, const std::string& sprite = "pill");

    // Black or white, whichever reads better on `background`.
    static glm::vec4 ReadableOn(glm::vec4 background);
};

}  // namespace platform
