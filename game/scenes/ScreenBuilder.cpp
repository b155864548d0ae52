/*
 * Hangs UI components on game objects so that a screen can be written as a series of short calls.
 * AddImage, AddLabel, Inset and TopStrip work on an object the caller already has, while Label,
 * AddButton, AddSlider, Picture and Popup create a child, give it a UIRect and then put the
 * component on it. Each call returns what it made, so the caller can adjust it or add listeners
 * afterwards. No state is kept between calls.
 */
#include "game/scenes/ScreenBuilder.h"

namespace game::scenes {

engine::Image& ScreenBuilder::AddImage(engine::GameObject& object, glm::vec4 color) {
    auto& image = object.AddComponent<engine::Image>();
    image.color = color;
    return image;
}

engine::Text& ScreenBuilder::AddLabel(engine::GameObject& object, std::string text, int fontSize,
                                      engine::TextAlignment alignment, glm::vec4 color) {
    auto& label = object.AddComponent<engine::Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.alignment = alignment;
    label.color = color;
    return label;
}

engine::Text& ScreenBuilder::Label(engine::GameObject& parent, const char* name, std::string text, glm::vec2 anchor,
                                   glm::vec2 position, glm::vec2 size, int fontSize, engine::TextAlignment alignment,
                                   glm::vec4 color) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    return AddLabel(object, std::move(text), fontSize, alignment, color);
}

engine::Button& ScreenBuilder::AddButton(engine::GameObject& parent, const char* name, std::string caption,
                                         glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec4 color,
                                         glm::vec4 captionColor) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    AddImage(object, color);
    auto& button = object.AddComponent<engine::Button>();
    // The caption is a child of its own, stretched over the box, so it follows the button's size.
    // Its font size is fixed at 22; a caller that wants another has to fetch this Text from the
    // button's children.
    engine::GameObject& text = object.CreateChild("Text");
    text.AddComponent<engine::UIRect>().Stretch();
    AddLabel(text, std::move(caption), 22, engine::TextAlignment::MiddleCenter, captionColor);
    return button;
}

engine::GameObject& ScreenBuilder::Popup(engine::GameObject& parent, const char* name, glm::vec2 cardSize) {
    engine::GameObject& cover = parent.CreateChild(name);
    cover.AddComponent<engine::UIRect>().Stretch();
    AddImage(cover, k_Shade);
    engine::GameObject& card = cover.CreateChild("Card");
    card.AddComponent<engine::UIRect>().Place({0.5f, 0.5f}, {0.0f, 0.0f}, cardSize);
    AddImage(card, k_PanelColor).sprite = "card";
    return card;
}

engine::Slider& ScreenBuilder::AddSlider(engine::GameObject& parent, const char* name, glm::vec2 anchor,
                                         glm::vec2 position, glm::vec2 size) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    return object.AddComponent<engine::Slider>();
}

engine::Image& ScreenBuilder::Picture(engine::GameObject& parent, const char* name, std::string sprite,
                                     glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec4 color) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    engine::Image& image = AddImage(object, color);
    image.sprite = std::move(sprite);
    // A picture laid over a button would otherwise catch the pointer before the button does.
    image.raycastTarget = false;
    return image;
}

// The anchors span the parent, so sizeDelta is what the node loses in size and anchoredPosition
// shifts its centre by half the difference of opposite insets. With left 10, top 20, right 30 and
// bottom 40 the size shrinks by 40 and 60 and the centre moves by (-10, 10). The sums assume a
// pivot in the node's middle.
engine::UIRect& ScreenBuilder::Inset(engine::GameObject& object, float left, float top, float right, float bottom) {
    auto& rect = object.AddComponent<engine::UIRect>();
    rect.anchorMin = {0.0f, 0.0f};
    rect.anchorMax = {1.0f, 1.0f};
    rect.sizeDelta = {-(left + right), -(top + bottom)};
    rect.anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    return rect;
}

engine::UIRect& ScreenBuilder::TopStrip(engine::GameObject& object, float top, float height, float sideInset) {
    auto& rect = object.AddComponent<engine::UIRect>();
    rect.anchorMin = {0.0f, 1.0f};
    rect.anchorMax = {1.0f, 1.0f};
    // With the pivot on the top edge, -top places that edge directly, whatever the height. On a
    // parent 540 wide, top 20, height 60 and sideInset 15 give a strip 510 wide, from 20 to 80
    // below the parent's edge.
    rect.pivot = {0.5f, 1.0f};
    rect.sizeDelta = {-2.0f * sideInset, height};
    rect.anchoredPosition = {0.0f, -top};
    return rect;
}

}  // namespace game::scenes
