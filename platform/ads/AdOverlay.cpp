/*
 * Builds small pieces of ad screens out of game objects and UI components. CreateCanvas makes the
 * root, and the other builders hang a new child under the parent they are given, place it and
 * return its main component by reference so that the caller can adjust it. AddButton is composed
 * from AddImage and AddLabel, and both text builders share AttachText. Nothing is kept here; the
 * objects belong to the world they were created in.
 */
#include "platform/ads/AdOverlay.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"

namespace platform {

namespace {

// Holds the settings common to both kinds of text; the caller must already have given the object
// its UIRect, stretched for a label or placed for a text.
engine::Text& AttachText(engine::GameObject& object, const std::string& text, int fontSize, glm::vec4 colour,
                         engine::TextAlignment alignment) {
    auto& label = object.AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = colour;
    label.alignment = alignment;
    return label;
}

}  // namespace

engine::GameObject& AdOverlay::CreateCanvas(engine::World& world, const std::string& name, int sortOrder) {
    engine::GameObject& root = world.CreateObject(name);
    // Keeps the ad through a scene change, so whoever opened it has to destroy it.
    world.DontDestroyOnLoad(root);
    root.AddComponent<engine::Canvas>().sortOrder = sortOrder;
    return root;
}

engine::Image& AdOverlay::AddImage(engine::GameObject& parent, const std::string& name, glm::vec2 anchor,
                                   glm::vec2 position, glm::vec2 size, glm::vec4 colour, const std::string& sprite) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    auto& image = object.AddComponent<engine::Image>();
    image.color = colour;
    image.sprite = sprite;
    return image;
}

engine::Text& AdOverlay::AddLabel(engine::GameObject& parent, const std::string& text, int fontSize, glm::vec4 colour,
                                  engine::TextAlignment alignment) {
    engine::GameObject& object = parent.CreateChild("Label");
    object.AddComponent<engine::UIRect>().Stretch();
    return AttachText(object, text, fontSize, colour, alignment);
}

engine::Text& AdOverlay::AddText(engine::GameObject& parent, const std::string& name, glm::vec2 anchor,
                                 glm::vec2 position, glm::vec2 size, const std::string& text, int fontSize,
                                 glm::vec4 colour, engine::TextAlignment alignment) {
    engine::GameObject& object = parent.CreateChild(name);
    object.AddComponent<engine::UIRect>().Place(anchor, position, size);
    return AttachText(object, text, fontSize, colour, alignment);
}

engine::Button& AdOverlay::AddButton(engine::GameObject& parent, const std::string& name, glm::vec2 anchor,
                                     glm::vec2 position, glm::vec2 size, glm::vec4 colour, const std::string& caption,
                                     int fontSize, glm::vec4 captionColour, const std::string& sprite) {
    // The button component joins the image's own object, and the caption becomes a child of it, so
    // moving, hiding or destroying that object affects all three.
    engine::Image& image = AddImage(parent, name, anchor, position, size, colour, sprite);
    engine::GameObject& object = image.gameObject();
    auto& button = object.AddComponent<engine::Button>();
    // Keeps the caption on one line however narrow the button is.
    AddLabel(object, caption, fontSize, captionColour).wrap = false;
    return button;
}

glm::vec4 AdOverlay::ReadableOn(glm::vec4 background) {
    // Weighs the channels by how bright the eye finds them, green most; alpha is ignored. The
    // default accent (0.95, 0.69, 0.2) gives about 0.71 and gets dark ink, while the default
    // background (0.1, 0.16, 0.29) gives about 0.16 and gets white.
    const float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
    return luminance > 0.55f ? glm::vec4(0.08f, 0.08f, 0.1f, 1.0f) : glm::vec4(1.0f);
}

}  // namespace platform
