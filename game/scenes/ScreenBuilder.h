#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UIRect.h"

namespace game::scenes {

// The pieces every screen of the game is built from, and their one look: dark panels, light
// text, blue buttons, grey quiet ones.
class ScreenBuilder {
public:
    static constexpr glm::vec4 k_LightText{0.96f, 0.97f, 1.0f, 1.0f};
    static constexpr glm::vec4 k_QuietText{0.62f, 0.68f, 0.8f, 1.0f};
    static constexpr glm::vec4 k_DarkText{0.08f, 0.1f, 0.16f, 1.0f};
    static constexpr glm::vec4 k_ButtonColor{0.27f, 0.56f, 0.98f, 1.0f};
    static constexpr glm::vec4 k_QuietButton{0.3f, 0.34f, 0.44f, 1.0f};
    static constexpr glm::vec4 k_Shade{0.0f, 0.0f, 0.0f, 0.6f};  // dims what is behind a panel
    static constexpr glm::vec4 k_PanelColor{0.1f, 0.13f, 0.2f, 1.0f};
    static constexpr glm::vec4 k_DangerButton{0.86f, 0.26f, 0.24f, 1.0f};  // a button that destroys something
    static constexpr glm::vec4 k_Panel{0.07f, 0.09f, 0.14f, 0.97f};  // a screen-filling panel
    static constexpr glm::vec4 k_Card{0.94f, 0.95f, 0.98f, 1.0f};   // a light row on a dark panel, for dark text
    static constexpr glm::vec4 k_White{1.0f, 1.0f, 1.0f, 1.0f};     // leaves a picture's own colours

    // A flat colour on the object.
    static engine::Image& AddImage(engine::GameObject& object, glm::vec4 color);
    // A text on the object.
    static engine::Text& AddLabel(engine::GameObject& object, std::string text, int fontSize,
                                  engine::TextAlignment alignment, glm::vec4 color = k_LightText);
    // A child holding a text, placed by anchor, position and size.
    static engine::Text& Label(engine::GameObject& parent, const char* name, std::string text, glm::vec2 anchor,
                               glm::vec2 position, glm::vec2 size, int fontSize,
                               engine::TextAlignment alignment = engine::TextAlignment::MiddleCenter,
                               glm::vec4 color = k_LightText);
    // A child button: a coloured box with its caption across it.
    static engine::Button& AddButton(engine::GameObject& parent, const char* name, std::string caption,
                                     glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                                     glm::vec4 color = k_ButtonColor, glm::vec4 captionColor = k_LightText);

    // A child that covers the whole parent in shade (taking the clicks meant for what is behind)
    // with a rounded card of `cardSize` in its middle; returns the card (the cover is its
    // parent, the one to show and hide).
    static engine::GameObject& Popup(engine::GameObject& parent, const char* name, glm::vec2 cardSize);
    // A child slider (0 to 1) across the given box; its track and knob are drawn by the host.
    static engine::Slider& AddSlider(engine::GameObject& parent, const char* name, glm::vec2 anchor,
                                     glm::vec2 position, glm::vec2 size);
    // A child showing a named sprite, placed by anchor, position and size; it lets the pointer through.
    static engine::Image& Picture(engine::GameObject& parent, const char* name, std::string sprite, glm::vec2 anchor,
                                  glm::vec2 position, glm::vec2 size, glm::vec4 color = k_White);

    // A node given by its distances from the parent's edges.
    static engine::UIRect& Inset(engine::GameObject& object, float left, float top, float right, float bottom);
    // A node of a fixed height along the top of its parent, `top` below the edge.
    static engine::UIRect& TopStrip(engine::GameObject& object, float top, float height, float sideInset = 0.0f);
};

}  // namespace game::scenes
