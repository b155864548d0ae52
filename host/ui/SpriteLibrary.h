#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>

namespace host {

// The game's pictures by sprite name, drawn from shapes and colours into an ImGui draw list
// (the icons need no image files). Each sprite fills the rectangle it is given and takes
// the image's colour as its tint; shapes with their own colours (the coin's rim, the
// heart's shine) keep them, multiplied by the tint. Unknown names draw a marked placeholder.
class SpriteLibrary {
public:
    // Draws one sprite into [min, max] (top-left origin, y down).
    using Painter = std::function<void(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 tint)>;

    SpriteLibrary();

    // Draws the sprite and returns true; a placeholder and false for an unknown name.
    bool Draw(ImDrawList& list, std::string_view name, ImVec2 min, ImVec2 max, ImU32 tint) const;
    bool Has(std::string_view name) const { return m_Painters.contains(std::string(name)); }
    // Adds or replaces a sprite.
    void Add(std::string name, Painter painter) { m_Painters[std::move(name)] = std::move(painter); }
    std::vector<std::string> names() const;

    // `color` multiplied by `tint`, both 8-bit RGBA.
    static ImU32 Tinted(ImU32 color, ImU32 tint);

private:
    std::unordered_map<std::string, Painter> m_Painters;
};

}  // namespace host
