#include "host/ui/ShapeFill.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

ImVec2 Normalized(float x, float y) {
    const float d2 = x * x + y * y;
    if (d2 <= 0.0f) return {0.0f, 0.0f};
    const float inv = 1.0f / std::sqrt(d2);
    return {x * inv, y * inv};
}

}  // namespace

void ShapeFill::RoundedRect(ImDrawList& list, ImVec2 min, ImVec2 max, ImU32 color, float requested) {
    // ImGui keeps a rounded corner a pixel short of half the side; so do we, to trace its outline.
    const float rounding = std::min({requested, std::fabs(max.x - min.x) * 0.5f - 1.0f, std::fabs(max.y - min.y) * 0.5f - 1.0f});
    if (rounding < 0.5f || !(list.Flags & ImDrawListFlags_AntiAliasedFill) || max.x <= min.x || max.y <= min.y) {
        list.AddRectFilled(min, max, color, requested);  // square or tiny: few triangles anyway
        return;
    }
    list.PathRect(min, max, rounding);
    const int n = list._Path.Size;
    const ImVec2* points = list._Path.Data;
    if (n < 3) {
        list.PathClear();
        return;
    }

    // The corner centres, and which corner each outline point belongs to.
    const ImVec2 mid((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    const ImVec2 centres[4] = {{min.x + rounding, min.y + rounding},
                               {max.x - rounding, min.y + rounding},
                               {min.x + rounding, max.y - rounding},
                               {max.x - rounding, max.y - rounding}};
    auto corner = [&](ImVec2 p) { return (p.x < mid.x ? 0 : 1) + (p.y < mid.y ? 0 : 2); };

    // Vertices: inner ring (opaque) and outer ring (transparent) as ImGui's anti-aliased fill
    // makes them, then the four centres. Triangles: n corner slivers or side quads, the core,
    // and the fringe.
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    const ImU32 transparent = color & ~IM_COL32_A_MASK;
    const float halfFringe = list._FringeScale * 0.5f;
    const int vertices = 2 * n + 4;
    int sides = 0;
    for (int i = 0; i < n; ++i) sides += corner(points[i]) != corner(points[(i + 1) % n]);
    const int indices = 3 * (n + sides) + 6 + 6 * n;
    list.PrimReserve(indices, vertices);
    const auto base = static_cast<unsigned>(list._VtxCurrentIdx);
    auto vertex = [&](ImVec2 p, ImU32 c) {
        list._VtxWritePtr->pos = p;
        list._VtxWritePtr->uv = uv;
        list._VtxWritePtr->col = c;
        ++list._VtxWritePtr;
    };
    auto triangle = [&](unsigned a, unsigned b, unsigned c) {
        list._IdxWritePtr[0] = static_cast<ImDrawIdx>(base + a);
        list._IdxWritePtr[1] = static_cast<ImDrawIdx>(base + b);
        list._IdxWritePtr[2] = static_cast<ImDrawIdx>(base + c);
        list._IdxWritePtr += 3;
    };

    for (int i = 0; i < n; ++i) {
        // The mean of the normals of the two edges at a point, lengthened at sharp turns.
        const ImVec2 p0 = points[(i + n - 1) % n], p1 = points[i], p2 = points[(i + 1) % n];
        const ImVec2 e0 = Normalized(p1.x - p0.x, p1.y - p0.y), e1 = Normalized(p2.x - p1.x, p2.y - p1.y);
        float dx = (e0.y + e1.y) * 0.5f, dy = (-e0.x - e1.x) * 0.5f;
        const float d2 = dx * dx + dy * dy;
        if (d2 > 0.000001f) {
            const float inv = std::min(1.0f / d2, 100.0f);
            dx *= inv;
            dy *= inv;
        }
        dx *= halfFringe;
        dy *= halfFringe;
        vertex({p1.x - dx, p1.y - dy}, color);
        vertex({p1.x + dx, p1.y + dy}, transparent);
    }
    const unsigned centre = 2u * static_cast<unsigned>(n);
    for (const ImVec2& c : centres) vertex(c, color);

    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const unsigned a = 2u * i, b = 2u * j;
        const unsigned ca = centre + corner(points[i]), cb = centre + corner(points[j]);
        triangle(ca, a, b);
        if (ca != cb) triangle(ca, b, cb);
    }
    triangle(centre + 0, centre + 1, centre + 3);
    triangle(centre + 0, centre + 3, centre + 2);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const unsigned innerI = 2u * i, innerJ = 2u * j;
        triangle(innerJ, innerI, innerI + 1);
        triangle(innerI + 1, innerJ + 1, innerJ);
    }
    list._VtxCurrentIdx += static_cast<unsigned>(vertices);
    list.PathClear();
}

}  // namespace host
