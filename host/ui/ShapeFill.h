#pragma once

#include <imgui.h>

namespace host {

// Filled shapes for the UI's draw lists, cut into triangles that a software rasteriser (and a
// phone's tiler) fills cheaply. ImGui fans a rounded rectangle out of one corner: dozens of
// slivers that each cross the whole shape and all meet in that corner, so the rasteriser
// visits the same edge blocks over and over. Here the core is two triangles, the straight
// sides are quads and each corner is fanned from its own centre. The outline, the one-pixel
// anti-aliased fringe and so the pixels are the same as ImGui's.
class ShapeFill {
public:
    // As ImDrawList::AddRectFilled with all four corners rounded by `rounding`.
    static void RoundedRect(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 color, float rounding);
};

}  // namespace host
