#pragma once

#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <imgui.h>

#include "engine/ui/ScreenRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFrame.h"
#include "host/ui/SpriteLibrary.h"

namespace engine {
class GameObject;
class Image;
class InputField;
class Slider;
class World;
}  // namespace engine

namespace host {

class DrawListRenderer;

// Draws the world's UI trees with ImGui draw lists: canvases bottom first, each tree in child
// order (children over their parent). Images are plain or named sprites, texts are DejaVu Sans
// at the node's scale, buttons show whether they can be pressed and are pressed, sliders draw
// their track and handle, input fields their text (masked when they say so), caret and
// selection, and scrollable lists clip their rows.
class UiRenderer {
public:
    explicit UiRenderer(DrawListRenderer& drawLists) : m_DrawLists(drawLists) {}

    // `screenSize` in pixels; `time` drives the caret's blink.
    void Draw(engine::World& world, ImDrawList& list, glm::ivec2 screenSize, double time);

    SpriteLibrary& sprites() { return m_Sprites; }

    // Laid-out lines of a text, for drawing and for tests of the layout.
    struct Line {
        const char* begin;
        const char* end;
        float width;
    };
    static void BreakLines(ImFont* font, float size, std::string_view text, float wrapWidth, std::vector<Line>& out);

private:
    void DrawNode(engine::GameObject& object, const engine::UIFrame& frame);
    void DrawImage(const engine::Image& image, const engine::ScreenRect& rect, ImU32 tint);
    void DrawText(const engine::Text& text, const engine::ScreenRect& rect, float scale);
    void DrawTextBlock(std::string_view text, const engine::ScreenRect& rect, float size, engine::TextAlignment alignment,
                       bool wrap, bool truncate, ImU32 color);
    void DrawSlider(const engine::Slider& slider, const engine::ScreenRect& rect, float scale);
    void DrawInputField(const engine::InputField& field, const engine::ScreenRect& rect, float scale, bool hasBackground);
    void AddText(ImFont* font, float size, ImVec2 position, ImU32 color, const char* begin, const char* end = nullptr);
    ImVec2 ToImGui(glm::vec2 screen) const { return ImVec2(screen.x, static_cast<float>(m_ScreenSize.y) - screen.y); }
    ImVec2 TopLeft(const engine::ScreenRect& rect) const { return ToImGui({rect.min.x, rect.max.y}); }
    ImVec2 BottomRight(const engine::ScreenRect& rect) const { return ToImGui({rect.max.x, rect.min.y}); }

    DrawListRenderer& m_DrawLists;
    SpriteLibrary m_Sprites;
    ImDrawList* m_List = nullptr;
    glm::ivec2 m_ScreenSize{1, 1};
    double m_Time = 0.0;
    int m_Depth = 0;  // of the node being drawn below its canvas
    std::vector<Line> m_Lines;  // reused
};

}  // namespace host
