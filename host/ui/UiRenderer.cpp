/*
 * Walks the world's active canvases and turns their UI components into ImGui draw commands. Draw
 * sets the target list, screen size and time that the other methods read, then DrawNode recurses
 * from each canvas, painting an object before its children. Text goes through BreakLines, which
 * fills the shared buffer m_Lines, and AddText, which switches to the font texture for that one
 * call. Layers are opened for the canvas itself and for its direct children, so that still parts
 * can be cached separately.
 */
#include "host/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VerticalList.h"
#include "host/ui/DrawListRenderer.h"
#include "host/ui/ShapeFill.h"

namespace host {

namespace {

ImU32 ToColor(const glm::vec4& c) {
    // Clamping first matters because IM_COL32 doesn't: a channel of 1.2 would spill into its
    // neighbour. Adding 0.5 rounds to nearest, so 0.5 becomes 128.
    const glm::vec4 v = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
    return IM_COL32(static_cast<int>(v.r * 255 + 0.5f), static_cast<int>(v.g * 255 + 0.5f),
                    static_cast<int>(v.b * 255 + 0.5f), static_cast<int>(v.a * 255 + 0.5f));
}

// How a widget's background shows its state.
glm::vec4 StateTint(const engine::Selectable* selectable) {
    if (!selectable) return glm::vec4(1.0f);
    // The order sets the priority: a widget that can't be used looks disabled even while pressed
    // or hovered, and pressed wins over hovered.
    if (!selectable->isInteractable()) return {0.78f, 0.78f, 0.78f, 0.5f};
    if (selectable->isPressed()) return {0.72f, 0.72f, 0.72f, 1.0f};
    if (selectable->isHovered()) return {0.93f, 0.93f, 0.93f, 1.0f};
    return glm::vec4(1.0f);
}

// Byte offset of the code point at `index` of UTF-8 text.
size_t ByteOffset(std::string_view text, size_t index) {
    size_t offset = 0;
    while (offset < text.size() && index > 0) {
        // Steps over one lead byte, then over its continuation bytes (10xxxxxx). For a one-byte
        // letter followed by a two-byte one, index 1 gives offset 1 and index 2 gives 3. An index
        // past the end gives the text's size.
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
        --index;
    }
    return offset;
}

// The absolute value keeps font sizes and line widths positive when a frame is mirrored.
float Scale(const engine::UIFrame& frame) { return std::abs(frame.scale.y); }

}  // namespace

// The lines hold pointers into `text`, so its characters must outlive `out`. Newlines always
// break; a `wrapWidth` of 0 or less turns wrapping off. Empty text still yields one empty line.
void UiRenderer::BreakLines(ImFont* font, float size, std::string_view text, float wrapWidth, std::vector<Line>& out) {
    out.clear();
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    const float scale = size / font->FontSize;
    // The test includes `end` so that text finishing with a newline gets its last, empty line; the
    // break below is what ends the loop.
    while (cursor <= end) {
        const char* lineEnd = std::find(cursor, end, '\n');
        // Wrap inside the paragraph [cursor, lineEnd).
        const char* start = cursor;
        // The body runs once even for an empty paragraph, which keeps blank lines between
        // paragraphs.
        do {
            const char* stop = lineEnd;
            if (wrapWidth > 0.0f) {
                stop = font->CalcWordWrapPositionA(scale, start, lineEnd, wrapWidth);
                if (stop == start) stop = std::min(lineEnd, start + 1);  // one glyph wider than the rect
            }
            // Trailing spaces and carriage returns are left out of the line and its width, so
            // centred and right-aligned lines sit correctly. The next line still continues from
            // `stop`, not from here.
            const char* trimmed = stop;
            while (trimmed > start && (trimmed[-1] == ' ' || trimmed[-1] == '\r')) --trimmed;
            const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, start, trimmed).x;
            out.push_back({start, trimmed, width});
            start = stop;
            while (start < lineEnd && *start == ' ') ++start;  // a wrapped line starts at its word
        } while (start < lineEnd);
        if (lineEnd == end) break;
        cursor = lineEnd + 1;
    }
}

void UiRenderer::Draw(engine::World& world, ImDrawList& list, glm::ivec2 screenSize, double time) {
    auto* events = world.FindSystem<engine::EventSystem>();
    if (!events) return;
    m_List = &list;
    m_ScreenSize = glm::max(screenSize, glm::ivec2(1));
    m_Time = time;
    // Shapes use the solid texture for the whole pass; AddText puts the font's on top and takes it
    // off again, so pushes and pops must stay paired.
    list.PushTextureID(m_DrawLists.solidTexture());
    for (const auto& handle : events->canvases()) {
        engine::Canvas* canvas = handle.Get();
        if (!canvas || !canvas->isActiveAndEnabled()) continue;
        m_DrawLists.BeginLayer();
        // Depth 0 is the canvas's own object, whose graphics go into the layer just begun.
        m_Depth = 0;
        DrawNode(canvas->gameObject(), engine::UIRect::FrameOf(canvas->gameObject()));
    }
    list.PopTextureID();
    // The list belongs to the caller, so the pointer is dropped once the pass is over; the drawing
    // methods may run only inside Draw.
    m_List = nullptr;
}

void UiRenderer::AddText(ImFont* font, float size, ImVec2 position, ImU32 color, const char* begin, const char* end) {
    m_List->PushTextureID(m_DrawLists.fontTexture());
    m_List->AddText(font, size, position, color, begin, end);
    m_List->PopTextureID();
}

void UiRenderer::DrawNode(engine::GameObject& object, const engine::UIFrame& frame) {
    if (!object.activeInHierarchy()) return;
    const engine::ScreenRect rect = frame.screenRect();
    const float scale = Scale(frame);

    const engine::Image* image = nullptr;
    const engine::Text* text = nullptr;
    const engine::Selectable* selectable = nullptr;
    const engine::VerticalList* list = nullptr;
    // The first enabled component of each kind wins and later ones are ignored. Slider and
    // InputField are found through `selectable`, so another Selectable placed before them on the
    // same object keeps them from being drawn.
    for (const auto& component : object.components()) {
        if (component->isDestroyed() || !component->enabled()) continue;
        if (auto* i = dynamic_cast<const engine::Image*>(component.get()))
            image = image ? image : i;
        else if (auto* t = dynamic_cast<const engine::Text*>(component.get()))
            text = text ? text : t;
        else if (auto* s = dynamic_cast<const engine::Selectable*>(component.get()))
            selectable = selectable ? selectable : s;
        else if (auto* l = dynamic_cast<const engine::VerticalList*>(component.get()))
            list = list ? list : l;
    }

    // The state tint affects the background image alone; text keeps its own colour. The order puts
    // the image at the back, then the widget's parts, then the text.
    if (image) DrawImage(*image, rect, ToColor(image->color * StateTint(selectable)));
    if (auto* slider = dynamic_cast<const engine::Slider*>(selectable)) DrawSlider(*slider, rect, scale);
    if (auto* field = dynamic_cast<const engine::InputField*>(selectable)) DrawInputField(*field, rect, scale, image);
    if (text) DrawText(*text, rect, scale);

    const bool clip = list && list->scrollable;
    // Clips the children but not this object's own image and text, which are already drawn.
    // Passing true intersects with the current clip, so nested lists stay inside their parents.
    if (clip) m_List->PushClipRect(TopLeft(rect), BottomRight(rect), true);
    // The depth is 1 while a canvas's direct children are visited, so deeper objects stay in their
    // ancestor's layer. A canvas with three visible children thus begins four layers.
    ++m_Depth;
    for (const auto& child : object.children()) {
        if (!child->activeInHierarchy() || child->isDestroyed()) continue;
        // Each top-level part of a canvas is a layer of its own, kept as a picture while it is still.
        if (m_Depth == 1) m_DrawLists.BeginLayer();
        DrawNode(*child, engine::UIRect::ChildFrame(frame, *child));
    }
    --m_Depth;
    if (clip) m_List->PopClipRect();
}

void UiRenderer::DrawImage(const engine::Image& image, const engine::ScreenRect& rect, ImU32 tint) {
    const ImVec2 min = TopLeft(rect), max = BottomRight(rect);
    const float fill = std::clamp(image.fillAmount(), 0.0f, 1.0f);
    if (fill <= 0.0f || (tint >> IM_COL32_A_SHIFT) == 0) return;
    const bool partial = fill < 1.0f;
    // A partial fill cuts the picture instead of squeezing it: at 0.25 a 200 pixel wide bar shows
    // its left 50 pixels, with the left corners undistorted.
    if (partial) m_List->PushClipRect(min, ImVec2(min.x + (max.x - min.x) * fill, max.y), true);
    if (image.sprite.empty())
        m_List->AddRectFilled(min, max, tint);
    else
        m_Sprites.Draw(*m_List, image.sprite, min, max, tint);
    if (partial) m_List->PopClipRect();
}

void UiRenderer::DrawText(const engine::Text& text, const engine::ScreenRect& rect, float scale) {
    if (text.text.empty() || text.color.a <= 0.0f) return;
    float size = static_cast<float>(text.fontSize);
    if (text.autoSize) {
        // The largest size in the range whose layout fits the rect.
        int low = std::min(text.minFontSize, text.maxFontSize), high = std::max(text.minFontSize, text.maxFontSize);
        // The smallest size is the fallback when nothing fits. From 10 to 40 the search tries 25
        // first, then 33 if that fits or 17 if it doesn't.
        int best = low;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const float px = mid * scale;
            ImFont* font = m_DrawLists.FontFor(px);
            BreakLines(font, px, text.text, text.wrap ? rect.width() : 0.0f, m_Lines);
            float widest = 0.0f;
            for (const Line& line : m_Lines) widest = std::max(widest, line.width);
            // Half a pixel of tolerance absorbs rounding. With wrapping on, only the height is
            // tested, since the lines were already broken to the rect's width.
            const bool fits = m_Lines.size() * px <= rect.height() + 0.5f && (text.wrap || widest <= rect.width() + 0.5f);
            if (fits) {
                best = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        // Still in unscaled units, like `fontSize`; the scale is applied once, in the call below.
        size = static_cast<float>(best);
    }
    DrawTextBlock(text.text, rect, size * scale, text.alignment, text.wrap, text.truncate, ToColor(text.color));
}

void UiRenderer::DrawTextBlock(std::string_view text, const engine::ScreenRect& rect, float size,
                               engine::TextAlignment alignment, bool wrap, bool truncate, ImU32 color) {
    if (size < 1.0f) return;
    ImFont* font = m_DrawLists.FontFor(size);
    // Overwrites whatever an earlier call, such as the size search in DrawText, left in m_Lines.
    BreakLines(font, size, text, wrap ? rect.width() : 0.0f, m_Lines);
    const int a = static_cast<int>(alignment);
    // Relies on the enum listing three columns row by row: value 5 gives column 2 and row 1, right
    // and middle.
    const int column = a % 3, row = a / 3;  // left/centre/right, upper/middle/lower
    const float lineHeight = size;
    const ImVec2 topLeft = TopLeft(rect);
    const float height = rect.height(), width = rect.width();
    size_t count = m_Lines.size();
    // Keeps whole lines only: height 50 with lines of 16 leaves 3. The maximum with 0 stops a
    // negative height from being cast to a huge size_t.
    if (truncate) count = std::min(count, static_cast<size_t>(std::max(0.0f, std::floor((height + 0.5f) / lineHeight))));
    const float block = count * lineHeight;
    // A block taller than the rect makes the difference negative, so middle text spills out evenly
    // at both ends and lower text at the top.
    float y = topLeft.y + (row == 0 ? 0.0f : row == 1 ? (height - block) * 0.5f : height - block);
    for (size_t i = 0; i < count; ++i, y += lineHeight) {
        const Line& line = m_Lines[i];
        const float x = topLeft.x + (column == 0 ? 0.0f : column == 1 ? (width - line.width) * 0.5f : width - line.width);
        // Whole pixel positions keep the glyphs sharp.
        AddText(font, size, ImVec2(std::round(x), std::round(y)), color, line.begin, line.end);
    }
}

void UiRenderer::DrawSlider(const engine::Slider& slider, const engine::ScreenRect& rect, float scale) {
    const ImVec2 min = TopLeft(rect), max = BottomRight(rect);
    const float h = max.y - min.y, midY = (min.y + max.y) * 0.5f;
    const float track = std::max(4.0f * scale, h * 0.28f);
    const float fraction = std::clamp(slider.normalizedValue(), 0.0f, 1.0f);
    const float alpha = slider.isInteractable() ? 1.0f : 0.55f;
    const float knob = std::min(h * 0.5f, 18.0f * scale);
    const float left = min.x + knob, right = max.x - knob;  // the handle stays inside the rect
    // For a rect 200 wide and 40 high at x = 0 and scale 1, the knob is 18, the handle's centre
    // travels from 18 to 182, and a fraction of 0.5 puts it at 100.
    const float x = left + (right - left) * fraction;
    ShapeFill::RoundedRect(*m_List, ImVec2(min.x, midY - track * 0.5f), ImVec2(max.x, midY + track * 0.5f),
                           ToColor({0.1f, 0.12f, 0.2f, 0.45f * alpha}), track * 0.5f);
    // The filled part covers the track up to the handle's centre, and the handle drawn later hides
    // its end.
    ShapeFill::RoundedRect(*m_List, ImVec2(min.x, midY - track * 0.5f), ImVec2(x, midY + track * 0.5f),
                           ToColor({1.0f, 0.76f, 0.18f, alpha}), track * 0.5f);
    // Without this the slider shows as a bare bar, as for a progress display.
    if (slider.interactable()) {
        const float radius = knob * (slider.isPressed() ? 1.12f : 1.0f);
        m_List->AddCircleFilled(ImVec2(x, midY + 2.0f * scale), radius, ToColor({0, 0, 0, 0.25f * alpha}), 28);
        m_List->AddCircleFilled(ImVec2(x, midY), radius, ToColor({1, 1, 1, alpha}), 28);
        m_List->AddCircle(ImVec2(x, midY), radius, ToColor({0.85f, 0.6f, 0.1f, alpha}), 28, 2.0f * scale);
    }
}

void UiRenderer::DrawInputField(const engine::InputField& field, const engine::ScreenRect& rect, float scale,
                                bool hasBackground) {
    const ImVec2 min = TopLeft(rect), max = BottomRight(rect);
    const float rounding = std::min(8.0f * scale, (max.y - min.y) * 0.3f);
    if (!hasBackground)
        ShapeFill::RoundedRect(*m_List, min, max, ToColor({1, 1, 1, field.isInteractable() ? 1.0f : 0.6f}), rounding);
    if (field.isFocused()) m_List->AddRect(min, max, ToColor({0.2f, 0.55f, 1.0f, 1.0f}), rounding, 0, 2.5f * scale);

    const float padding = 10.0f * scale;
    const ImVec2 innerMin(min.x + padding, min.y), innerMax(max.x - padding, max.y);
    // Too narrow for any text once the padding is taken off, so the background and focus frame are
    // all that is drawn.
    if (innerMax.x <= innerMin.x) return;
    const float size = field.fontSize * scale;
    ImFont* font = m_DrawLists.FontFor(size);
    const float textY = std::round((min.y + max.y - size) * 0.5f);

    // Only DisplayText reaches the screen: a password field's characters never do.
    const std::string shown = field.DisplayText();
    if (shown.empty()) {
        if (!field.placeholder.empty()) {
            m_List->PushClipRect(innerMin, innerMax, true);
            AddText(font, size, ImVec2(innerMin.x, textY), ToColor(field.textColor * glm::vec4(1, 1, 1, 0.45f)),
                    field.placeholder.c_str());
            m_List->PopClipRect();
        }
    }
    // Measures the shown string up to a code point index, so caret and selection line up with the
    // displayed characters.
    auto xAt = [&](size_t index) {
        const size_t bytes = ByteOffset(shown, index);
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.data(), shown.data() + bytes).x;
    };
    // Scroll so the caret stays in view.
    const float caretX = xAt(field.caretPosition());
    const float visible = innerMax.x - innerMin.x;
    // With 100 pixels visible and the caret at 130, the offset is 32 and the caret lands at 98,
    // two pixels inside the edge.
    const float offset = caretX > visible - 2.0f ? caretX - visible + 2.0f : 0.0f;
    const float originX = innerMin.x - offset;

    m_List->PushClipRect(innerMin, innerMax, true);
    if (field.isFocused() && field.hasSelection()) {
        const float a = originX + xAt(field.selectionStart()), b = originX + xAt(field.selectionEnd());
        // Drawn before the text so that the glyphs stay on top of the highlight.
        m_List->AddRectFilled(ImVec2(a, textY), ImVec2(b, textY + size), ToColor({0.55f, 0.75f, 1.0f, 0.6f}));
    }
    if (!shown.empty()) AddText(font, size, ImVec2(std::round(originX), textY), ToColor(field.textColor), shown.c_str());
    // The caret blinks twice a second while the field has the keyboard.
    if (field.isFocused() && std::fmod(m_Time, 1.0) < 0.5) {
        const float x = std::round(originX + caretX);
        m_List->AddLine(ImVec2(x, textY), ImVec2(x, textY + size), ToColor(field.textColor), std::max(1.5f, 2.0f * scale));
    }
    m_List->PopClipRect();
}

}  // namespace host
