/*
 * Draws the game's icons and panel shapes from ImGui primitives, looked up by sprite name. The
 * constructor fills the painter map that Draw later searches. Most painters are wrapped by
 * `square`, which fits a centred Canvas into the target rectangle so the art can use unit
 * coordinates, while panels, buttons and the gradient take the rectangle as it is. Shapes are
 * painted back to front, so the order of calls inside a painter decides what covers what. Tinted
 * mixes a painter's own colours with the caller's tint, and a name with no painter gets a crossed
 * magenta box.
 */
#include "host/ui/SpriteLibrary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/ui/ShapeFill.h"

namespace host {

namespace {

constexpr float k_Pi = std::numbers::pi_v<float>;

// A sprite is drawn in a unit square: these map unit coordinates into the target rectangle,
// keeping the picture square and centred.
struct Canvas {
    // Top-left corner of the square in draw list coordinates; y grows downwards, so a larger unit
    // y is lower on screen.
    ImVec2 origin;
    float size;
    // For positions. With origin (10, 20) and size 50, P(0.5, 0.2) is (35, 30).
    ImVec2 P(float x, float y) const { return ImVec2(origin.x + x * size, origin.y + y * size); }
    // For radii and stroke widths: scaled like a position but without the origin, so line weight
    // keeps its proportion at any icon size.
    float L(float length) const { return length * size; }
};

// The side is the shorter edge and the slack on the longer one is split evenly. A rectangle from
// (0, 0) to (100, 40) gives size 40 and origin (30, 0).
Canvas SquareIn(ImVec2 min, ImVec2 max) {
    const float w = max.x - min.x, h = max.y - min.y, s = std::min(w, h);
    return {ImVec2(min.x + (w - s) * 0.5f, min.y + (h - s) * 0.5f), s};
}

// IM_COL32 shifts and ors its arguments without clamping, so each component must already be within
// 0 to 255 or it spills into a neighbouring channel.
ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// Samples the classic parametric heart curve, with x from -16 to 16 and y from -17 at the point
// upwards. Dividing by 36 fits it into the unit square, and y is subtracted because the screen's y
// runs down. At t = 0 the curve gives y = 5, which puts the notch at 0.47 - 5/36, about 0.33; at t
// = pi it gives -17, which puts the point at about 0.94.
void Heart(ImDrawList& l, const Canvas& c, ImU32 color) {
    // Two lobes and a point, as one convex-ish fan around the centre.
    constexpr int k_Steps = 40;
    ImVec2 points[k_Steps];
    for (int i = 0; i < k_Steps; ++i) {
        const float t = 2.0f * k_Pi * i / k_Steps;
        // The exponent is a whole number, so pow accepts a negative sine and keeps its sign; that
        // is what produces the left half.
        const float x = 16.0f * std::pow(std::sin(t), 3.0f);
        const float y = 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
        points[i] = c.P(0.5f + x / 36.0f, 0.47f - y / 36.0f);
    }
    l.AddConvexPolyFilled(points, k_Steps, color);  // the notch is shallow enough to fill as convex
    l.AddCircleFilled(c.P(0.33f, 0.33f), c.L(0.07f), IM_COL32(255, 255, 255, 110));
}

// Ten points 36 degrees apart alternate between the tips and the inner corners, whose distance is
// `inner` times that of the tips. A larger `inner` makes a fatter star.
void Star(ImDrawList& l, const Canvas& c, ImU32 color, float inner = 0.42f) {
    ImVec2 points[10];
    for (int i = 0; i < 10; ++i) {
        // Starting at -pi/2 puts the first tip straight up, at (0.5, 0.05).
        const float a = -k_Pi / 2 + i * k_Pi / 5;
        const float r = (i % 2 ? inner : 1.0f) * 0.48f;
        points[i] = c.P(0.5f + r * std::cos(a), 0.53f + r * std::sin(a));
    }
    // The outline is concave, so it can't go to the convex fill in one piece. Each kite joins the
    // centre, the inner corner before a tip, the tip and the inner corner after it. For i = 0 the
    // corner before is point 9, hence the modulo; i + 1 is at most 9 and needs none.
    for (int i = 0; i < 10; i += 2)  // five convex kites around the centre
        l.AddQuadFilled(c.P(0.5f, 0.53f), points[(i + 9) % 10], points[i], points[i + 1], color);
}

// A trapezoid for the crown and a triangle below it that share the edge at y = 0.4.
void Gem(ImDrawList& l, const Canvas& c, ImU32 tint) {
    const ImVec2 top[] = {c.P(0.25f, 0.2f), c.P(0.75f, 0.2f), c.P(0.95f, 0.4f), c.P(0.05f, 0.4f)};
    l.AddConvexPolyFilled(top, 4, SpriteLibrary::Tinted(Rgba(190, 140, 255), tint));
    l.AddTriangleFilled(c.P(0.05f, 0.4f), c.P(0.95f, 0.4f), c.P(0.5f, 0.92f), SpriteLibrary::Tinted(Rgba(140, 70, 230), tint));
    // The lighter middle facet lies inside the triangle before it and ends in the same tip, so it
    // has to be drawn after it.
    l.AddTriangleFilled(c.P(0.3f, 0.4f), c.P(0.7f, 0.4f), c.P(0.5f, 0.92f), SpriteLibrary::Tinted(Rgba(170, 105, 250), tint));
    l.AddLine(c.P(0.25f, 0.2f), c.P(0.35f, 0.4f), IM_COL32(255, 255, 255, 120), c.L(0.03f));
}

// The rim is what the smaller disc leaves uncovered: 0.46 - 0.36, a ring one tenth of the side
// wide.
void Coin(ImDrawList& l, const Canvas& c, ImU32 tint) {
    l.AddCircleFilled(c.P(0.5f, 0.5f), c.L(0.46f), SpriteLibrary::Tinted(Rgba(214, 150, 20), tint), 40);
    l.AddCircleFilled(c.P(0.5f, 0.5f), c.L(0.36f), SpriteLibrary::Tinted(Rgba(255, 212, 40), tint), 40);
    const ImVec2 diamond[] = {c.P(0.5f, 0.27f), c.P(0.68f, 0.5f), c.P(0.5f, 0.73f), c.P(0.32f, 0.5f)};
    l.AddConvexPolyFilled(diamond, 4, SpriteLibrary::Tinted(Rgba(255, 245, 170), tint));
}

void Magnet(ImDrawList& l, const Canvas& c, ImU32 tint) {
    const ImU32 red = SpriteLibrary::Tinted(Rgba(226, 52, 52), tint);
    const ImU32 steel = SpriteLibrary::Tinted(Rgba(225, 225, 235), tint);
    // With y pointing down, the angles from pi to 2 pi run over the top half. The stroke of 0.2
    // around radius 0.28 covers distances 0.18 to 0.38 from x = 0.5, so its ends span 0.12 to 0.32
    // and 0.68 to 0.88, exactly the width of the two legs. Change one and the other must follow.
    l.PathArcTo(c.P(0.5f, 0.48f), c.L(0.28f), k_Pi, 2 * k_Pi, 24);
    // Stroking also clears the path, so the next PathArcTo on this list starts afresh. Flags of 0
    // leave the arc open.
    l.PathStroke(red, 0, c.L(0.2f));
    l.AddRectFilled(c.P(0.12f, 0.48f), c.P(0.32f, 0.78f), red);
    l.AddRectFilled(c.P(0.68f, 0.48f), c.P(0.88f, 0.78f), red);
    l.AddRectFilled(c.P(0.12f, 0.78f), c.P(0.32f, 0.92f), steel);
    l.AddRectFilled(c.P(0.68f, 0.78f), c.P(0.88f, 0.92f), steel);
}

void Shield(ImDrawList& l, const Canvas& c, ImU32 tint) {
    // The points run clockwise on screen, as ImGui's filled polygons need for their anti-aliased
    // fringe to lie on the outside.
    const ImVec2 outline[] = {c.P(0.5f, 0.06f), c.P(0.88f, 0.2f), c.P(0.84f, 0.55f), c.P(0.5f, 0.95f),
                              c.P(0.16f, 0.55f), c.P(0.12f, 0.2f)};
    l.AddConvexPolyFilled(outline, 6, SpriteLibrary::Tinted(Rgba(70, 150, 240), tint));
    const ImVec2 inner[] = {c.P(0.5f, 0.16f), c.P(0.78f, 0.26f), c.P(0.75f, 0.53f), c.P(0.5f, 0.84f)};
    l.AddConvexPolyFilled(inner, 4, SpriteLibrary::Tinted(Rgba(140, 200, 255), tint));
}

// Takes the finished colour and applies it as it is. Painters with a `color` parameter have no
// palette of their own for the main shape, while those with a `tint` parameter multiply it into
// theirs.
void Check(ImDrawList& l, const Canvas& c, ImU32 color) {
    const ImVec2 points[] = {c.P(0.15f, 0.52f), c.P(0.4f, 0.76f), c.P(0.86f, 0.24f)};
    l.AddPolyline(points, 3, color, 0, c.L(0.14f));
}

void Cross(ImDrawList& l, const Canvas& c, ImU32 color) {
    l.AddLine(c.P(0.2f, 0.2f), c.P(0.8f, 0.8f), color, c.L(0.14f));
    l.AddLine(c.P(0.8f, 0.2f), c.P(0.2f, 0.8f), color, c.L(0.14f));
}

void Arrow(ImDrawList& l, const Canvas& c, ImU32 color, bool right) {
    // The left arrow is the right one mirrored about x = 0.5: 0.78 becomes 0.22 and 0.36 becomes
    // 0.64.
    const float tip = right ? 0.78f : 0.22f, back = right ? 0.36f : 0.64f;
    const ImVec2 points[] = {c.P(back, 0.18f), c.P(tip, 0.5f), c.P(back, 0.82f)};
    l.AddPolyline(points, 3, color, 0, c.L(0.14f));
}

// Eight spokes, 45 degrees apart, run from 0.2 to 0.46 of the side. The disc of radius 0.32 then
// covers their inner ends, so the outer 0.14 shows as teeth.
void Gear(ImDrawList& l, const Canvas& c, ImU32 color) {
    for (int i = 0; i < 8; ++i) {
        const float a = i * k_Pi / 4;
        const ImVec2 d(std::cos(a), std::sin(a));
        l.AddLine(c.P(0.5f + d.x * 0.2f, 0.5f + d.y * 0.2f), c.P(0.5f + d.x * 0.46f, 0.5f + d.y * 0.46f), color, c.L(0.14f));
    }
    l.AddCircleFilled(c.P(0.5f, 0.5f), c.L(0.32f), color, 32);
    // The hub is a translucent dark disc over the gear, not a hole, so it shows a darker shade of
    // the gear's colour rather than the background.
    l.AddCircleFilled(c.P(0.5f, 0.5f), c.L(0.13f), IM_COL32(0, 0, 0, 90), 24);
}

void Lock(ImDrawList& l, const Canvas& c, ImU32 color) {
    // The shackle's arc ends at x = 0.3 and 0.7, where the two short lines carry it down to 0.5.
    // The body starts at 0.48, so it hides their ends.
    l.PathArcTo(c.P(0.5f, 0.42f), c.L(0.2f), k_Pi, 2 * k_Pi, 20);
    l.PathStroke(color, 0, c.L(0.09f));
    l.AddLine(c.P(0.3f, 0.42f), c.P(0.3f, 0.5f), color, c.L(0.09f));
    l.AddLine(c.P(0.7f, 0.42f), c.P(0.7f, 0.5f), color, c.L(0.09f));
    l.AddRectFilled(c.P(0.2f, 0.48f), c.P(0.8f, 0.9f), color, c.L(0.06f));
    l.AddCircleFilled(c.P(0.5f, 0.66f), c.L(0.06f), IM_COL32(0, 0, 0, 120));
}

void Trophy(ImDrawList& l, const Canvas& c, ImU32 tint) {
    const ImU32 gold = SpriteLibrary::Tinted(Rgba(250, 196, 40), tint);
    l.AddRectFilled(c.P(0.28f, 0.12f), c.P(0.72f, 0.25f), gold);
    // Angles from 0 to pi give the lower half disc. Its radius of 0.22 spans x 0.28 to 0.72, the
    // same as the rim above, so both read as one bowl; the stem starts at 0.45, just inside the
    // bowl's lowest point at 0.47.
    l.PathArcTo(c.P(0.5f, 0.25f), c.L(0.22f), 0, k_Pi, 20);
    l.PathFillConvex(gold);
    l.AddCircle(c.P(0.26f, 0.32f), c.L(0.1f), gold, 16, c.L(0.05f));
    l.AddCircle(c.P(0.74f, 0.32f), c.L(0.1f), gold, 16, c.L(0.05f));
    l.AddRectFilled(c.P(0.45f, 0.45f), c.P(0.55f, 0.72f), gold);
    l.AddRectFilled(c.P(0.28f, 0.72f), c.P(0.72f, 0.86f), SpriteLibrary::Tinted(Rgba(170, 110, 40), tint), c.L(0.03f));
}

void Cart(ImDrawList& l, const Canvas& c, ImU32 color) {
    // An open line: handle, slanted side, floor, right side and back along the top. Its last point
    // stops near the slanted side, which passes x = 0.247 at y = 0.3, so the basket looks closed.
    const ImVec2 basket[] = {c.P(0.08f, 0.18f), c.P(0.22f, 0.18f), c.P(0.32f, 0.62f), c.P(0.82f, 0.62f), c.P(0.9f, 0.3f),
                             c.P(0.26f, 0.3f)};
    l.AddPolyline(basket, 6, color, 0, c.L(0.08f));
    l.AddCircleFilled(c.P(0.38f, 0.8f), c.L(0.08f), color);
    l.AddCircleFilled(c.P(0.76f, 0.8f), c.L(0.08f), color);
}

void Flag(ImDrawList& l, const Canvas& c, ImU32 color) {
    l.AddLine(c.P(0.25f, 0.1f), c.P(0.25f, 0.92f), color, c.L(0.08f));
    const ImVec2 cloth[] = {c.P(0.25f, 0.12f), c.P(0.82f, 0.28f), c.P(0.25f, 0.5f)};
    l.AddConvexPolyFilled(cloth, 3, color);
}

void Speaker(ImDrawList& l, const Canvas& c, ImU32 color, bool muted) {
    const ImVec2 body[] = {c.P(0.12f, 0.38f), c.P(0.3f, 0.38f), c.P(0.52f, 0.18f), c.P(0.52f, 0.82f), c.P(0.3f, 0.62f),
                           c.P(0.12f, 0.62f)};
    l.AddConvexPolyFilled(body, 6, color);
    if (muted) {
        l.AddLine(c.P(0.62f, 0.36f), c.P(0.88f, 0.64f), color, c.L(0.08f));
        l.AddLine(c.P(0.88f, 0.36f), c.P(0.62f, 0.64f), color, c.L(0.08f));
    } else {
        // Angle 0 points right, so these arcs open 60 degrees up and down from there. Both waves
        // share the centre on the body's right edge and differ in radius.
        l.PathArcTo(c.P(0.52f, 0.5f), c.L(0.2f), -k_Pi / 3, k_Pi / 3, 12);
        l.PathStroke(color, 0, c.L(0.07f));
        l.PathArcTo(c.P(0.52f, 0.5f), c.L(0.36f), -k_Pi / 3, k_Pi / 3, 16);
        l.PathStroke(color, 0, c.L(0.07f));
    }
}

void Person(ImDrawList& l, const Canvas& c, ImU32 color) {
    l.AddCircleFilled(c.P(0.5f, 0.3f), c.L(0.18f), color, 28);
    // The shoulders are a half disc whose top is at 0.92 - 0.36 = 0.56, which leaves a gap of 0.08
    // below the head.
    l.PathArcTo(c.P(0.5f, 0.92f), c.L(0.36f), k_Pi, 2 * k_Pi, 28);
    l.PathFillConvex(color);
}

void Mountains(ImDrawList& l, const Canvas& c, ImU32 tint) {
    l.AddCircleFilled(c.P(0.72f, 0.3f), c.L(0.13f), SpriteLibrary::Tinted(Rgba(255, 210, 70), tint), 24);
    l.AddTriangleFilled(c.P(0.02f, 0.88f), c.P(0.36f, 0.32f), c.P(0.7f, 0.88f), SpriteLibrary::Tinted(Rgba(70, 140, 90), tint));
    // Drawn second so that it covers the foot of the first hill where the two overlap, from x =
    // 0.38 to 0.7 at the base.
    l.AddTriangleFilled(c.P(0.38f, 0.88f), c.P(0.66f, 0.48f), c.P(0.98f, 0.88f), SpriteLibrary::Tinted(Rgba(50, 110, 75), tint));
}

void Multiplier(ImDrawList& l, const Canvas& c, ImU32 tint) {
    l.AddCircleFilled(c.P(0.5f, 0.5f), c.L(0.46f), SpriteLibrary::Tinted(Rgba(240, 120, 30), tint), 36);
    // "x2" from strokes, so it needs no font.
    const ImU32 white = SpriteLibrary::Tinted(Rgba(255, 255, 255), tint);
    l.AddLine(c.P(0.22f, 0.38f), c.P(0.42f, 0.66f), white, c.L(0.08f));
    l.AddLine(c.P(0.42f, 0.38f), c.P(0.22f, 0.66f), white, c.L(0.08f));
    // Four points for the hook at the top, then the diagonal down to the left and the base line.
    const ImVec2 two[] = {c.P(0.52f, 0.38f), c.P(0.6f, 0.31f), c.P(0.72f, 0.33f), c.P(0.76f, 0.42f),
                          c.P(0.52f, 0.68f), c.P(0.78f, 0.68f)};
    l.AddPolyline(two, 6, white, 0, c.L(0.07f));
}

// The shop's pictures: the hero, the theme and the accessories, each on a round backdrop.
void Backdrop(ImDrawList& l, const Canvas& c, ImU32 tint, ImU32 color) {
    // Has to be a painter's first call, since it covers whatever lies beneath it.
    l.AddCircleFilled(c.P(0.5f, 0.5f), c.L(0.48f), SpriteLibrary::Tinted(color, tint), 40);
}

void Hero(ImDrawList& l, const Canvas& c, ImU32 tint) {
    Backdrop(l, c, tint, Rgba(60, 90, 160));
    // The body comes before the head, which overlaps it from 0.55 to 0.58; hair and eyes follow
    // because they sit on the face.
    l.AddRectFilled(c.P(0.3f, 0.55f), c.P(0.7f, 0.98f), SpriteLibrary::Tinted(Rgba(242, 115, 38), tint), c.L(0.08f));
    l.AddCircleFilled(c.P(0.5f, 0.38f), c.L(0.2f), SpriteLibrary::Tinted(Rgba(245, 200, 158), tint), 28);
    l.AddRectFilled(c.P(0.31f, 0.16f), c.P(0.69f, 0.27f), SpriteLibrary::Tinted(Rgba(90, 50, 25), tint), c.L(0.05f));
    l.AddCircleFilled(c.P(0.43f, 0.4f), c.L(0.03f), SpriteLibrary::Tinted(Rgba(25, 25, 30), tint));
    l.AddCircleFilled(c.P(0.57f, 0.4f), c.L(0.03f), SpriteLibrary::Tinted(Rgba(25, 25, 30), tint));
}

void Cap(ImDrawList& l, const Canvas& c, ImU32 tint) {
    Backdrop(l, c, tint, Rgba(225, 232, 245));
    const ImU32 blue = SpriteLibrary::Tinted(Rgba(38, 115, 217), tint);
    l.PathArcTo(c.P(0.5f, 0.6f), c.L(0.28f), k_Pi, 2 * k_Pi, 24);
    l.PathFillConvex(blue);
    // The brim overlaps the dome's flat base and reaches right to 0.9, so the cap faces right.
    l.AddRectFilled(c.P(0.5f, 0.56f), c.P(0.9f, 0.66f), blue, c.L(0.04f));
}

void Crown(ImDrawList& l, const Canvas& c, ImU32 tint) {
    Backdrop(l, c, tint, Rgba(70, 40, 110));
    const ImU32 gold = SpriteLibrary::Tinted(Rgba(255, 204, 38), tint);
    l.AddRectFilled(c.P(0.2f, 0.55f), c.P(0.8f, 0.72f), gold);
    // The spikes reach down to 0.56 while the band starts at 0.55; the small overlap keeps a seam
    // from showing between their anti-aliased edges.
    l.AddTriangleFilled(c.P(0.2f, 0.56f), c.P(0.27f, 0.26f), c.P(0.38f, 0.56f), gold);
    l.AddTriangleFilled(c.P(0.38f, 0.56f), c.P(0.5f, 0.2f), c.P(0.62f, 0.56f), gold);
    l.AddTriangleFilled(c.P(0.62f, 0.56f), c.P(0.73f, 0.26f), c.P(0.8f, 0.56f), gold);
    l.AddCircleFilled(c.P(0.5f, 0.63f), c.L(0.05f), SpriteLibrary::Tinted(Rgba(220, 40, 60), tint));
}

void Scarf(ImDrawList& l, const Canvas& c, ImU32 tint) {
    Backdrop(l, c, tint, Rgba(225, 232, 245));
    const ImU32 red = SpriteLibrary::Tinted(Rgba(217, 25, 38), tint);
    l.AddRectFilled(c.P(0.16f, 0.34f), c.P(0.84f, 0.5f), red, c.L(0.08f));
    l.AddRectFilled(c.P(0.56f, 0.42f), c.P(0.7f, 0.86f), red, c.L(0.04f));
    l.AddLine(c.P(0.56f, 0.8f), c.P(0.7f, 0.8f), SpriteLibrary::Tinted(Rgba(255, 255, 255, 160), tint), c.L(0.03f));
}

void Pennant(ImDrawList& l, const Canvas& c, ImU32 tint) {
    Backdrop(l, c, tint, Rgba(225, 232, 245));
    l.AddLine(c.P(0.3f, 0.12f), c.P(0.3f, 0.9f), SpriteLibrary::Tinted(Rgba(128, 90, 50), tint), c.L(0.06f));
    l.AddTriangleFilled(c.P(0.32f, 0.15f), c.P(0.85f, 0.3f), c.P(0.32f, 0.46f), SpriteLibrary::Tinted(Rgba(50, 190, 75), tint));
}

void Lantern(ImDrawList& l, const Canvas& c, ImU32 tint) {
    Backdrop(l, c, tint, Rgba(30, 40, 70));
    // The glow goes first at a low alpha, so the opaque lamp and its two caps stay crisp on top of
    // it.
    l.AddCircleFilled(c.P(0.5f, 0.55f), c.L(0.3f), SpriteLibrary::Tinted(Rgba(255, 230, 115, 90), tint), 32);
    l.AddRectFilled(c.P(0.36f, 0.38f), c.P(0.64f, 0.74f), SpriteLibrary::Tinted(Rgba(255, 230, 115), tint), c.L(0.05f));
    l.AddRectFilled(c.P(0.32f, 0.32f), c.P(0.68f, 0.39f), SpriteLibrary::Tinted(Rgba(90, 70, 50), tint));
    l.AddRectFilled(c.P(0.32f, 0.73f), c.P(0.68f, 0.8f), SpriteLibrary::Tinted(Rgba(90, 70, 50), tint));
    l.PathArcTo(c.P(0.5f, 0.32f), c.L(0.1f), k_Pi, 2 * k_Pi, 12);
    l.PathStroke(SpriteLibrary::Tinted(Rgba(90, 70, 50), tint), 0, c.L(0.04f));
}

void ShopButton(ImDrawList& l, ImVec2 min, ImVec2 max, ImU32 tint, ImU32 color) {
    // Half the shorter side is the largest useful radius and turns the short ends into half
    // circles.
    ShapeFill::RoundedRect(l, min, max, SpriteLibrary::Tinted(color, tint), std::min(max.x - min.x, max.y - min.y) * 0.5f);
}

}  // namespace

// Multiplies channel by channel with 255 standing for one; adding 127 before the division rounds
// to nearest. So 200 with 128 gives 25727 / 255 = 100, and a tint of 255 leaves a channel
// unchanged. Alpha is included, so a translucent tint fades the colour too.
ImU32 SpriteLibrary::Tinted(ImU32 color, ImU32 tint) {
    auto channel = [](ImU32 value, int shift) { return (value >> shift) & 0xFFu; };
    ImU32 out = 0;
    for (int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT, IM_COL32_A_SHIFT})
        out |= ((channel(color, shift) * channel(tint, shift) + 127) / 255) << shift;
    return out;
}

// Several names share one painter, so changing a drawing function changes each sprite registered
// with it. Adding a name that already exists replaces the earlier painter.
SpriteLibrary::SpriteLibrary() {
    // Adapts a function that draws on a Canvas to the Painter signature. `draw` is captured by
    // value because the stored painter outlives this constructor.
    auto square = [](auto draw) {
        return [draw](ImDrawList& l, ImVec2 min, ImVec2 max, ImU32 tint) { draw(l, SquareIn(min, max), tint); };
    };
    // Shapes that fill their whole rectangle (panels, buttons, bars).
    Add("rounded", [](ImDrawList& l, ImVec2 min, ImVec2 max, ImU32 tint) {
        ShapeFill::RoundedRect(l, min, max, tint, std::min(max.x - min.x, max.y - min.y) * 0.22f);
    });
    // A popup's card: corners that stay small on a big card, where "rounded" would make a blob.
    Add("card", [](ImDrawList& l, ImVec2 min, ImVec2 max, ImU32 tint) {
        // Takes the smaller of two radii. A 400 by 300 card gets min(66, 20) = 20, while a 100 by
        // 20 strip gets min(4.4, 5) = 4.4 and never exceeds what "rounded" would give.
        const float width = max.x - min.x, height = max.y - min.y;
        ShapeFill::RoundedRect(l, min, max, tint, std::min(std::min(width, height) * 0.22f, std::max(width, height) * 0.05f));
    });
    Add("pill", [](ImDrawList& l, ImVec2 min, ImVec2 max, ImU32 tint) {
        ShapeFill::RoundedRect(l, min, max, tint, std::min(max.x - min.x, max.y - min.y) * 0.5f);
    });
    Add("gradient", [](ImDrawList& l, ImVec2 min, ImVec2 max, ImU32 tint) {
        // ImGui takes the corners as upper left, upper right, lower right, lower left. The top
        // therefore has the full tint and the bottom 150/255 of its brightness, with the tint's
        // alpha kept.
        l.AddRectFilledMultiColor(min, max, tint, tint, Tinted(IM_COL32(150, 150, 150, 255), tint),
                                  Tinted(IM_COL32(150, 150, 150, 255), tint));
    });
    Add("circle", square([](ImDrawList& l, const Canvas& c, ImU32 t) { l.AddCircleFilled(c.P(0.5f, 0.5f), c.L(0.5f), t, 40); }));
    // Icons.
    Add("heart", square([](ImDrawList& l, const Canvas& c, ImU32 t) { Heart(l, c, Tinted(IM_COL32(235, 50, 70, 255), t)); }));
    Add("life", square([](ImDrawList& l, const Canvas& c, ImU32 t) { Heart(l, c, Tinted(IM_COL32(235, 50, 70, 255), t)); }));
    Add("extralife", square([](ImDrawList& l, const Canvas& c, ImU32 t) {
        Heart(l, c, Tinted(IM_COL32(235, 50, 70, 255), t));
        const ImU32 white = Tinted(IM_COL32(255, 255, 255, 255), t);
        l.AddLine(c.P(0.5f, 0.32f), c.P(0.5f, 0.62f), white, c.L(0.09f));
        l.AddLine(c.P(0.35f, 0.47f), c.P(0.65f, 0.47f), white, c.L(0.09f));
    }));
    Add("coin", square(Coin));
    // This name shows the coin with its diamond mark; the faceted stone is under "premium" and
    // "gem".
    Add("diamond", square(Coin));
    Add("premium", square(Gem));
    Add("gem", square(Gem));
    Add("star", square([](ImDrawList& l, const Canvas& c, ImU32 t) { Star(l, c, Tinted(IM_COL32(255, 206, 50, 255), t)); }));
    Add("magnet", square(Magnet));
    Add("multiplier", square(Multiplier));
    Add("invincibility", square(Shield));
    Add("shield", square(Shield));
    Add("play", square([](ImDrawList& l, const Canvas& c, ImU32 t) {
        l.AddTriangleFilled(c.P(0.28f, 0.15f), c.P(0.85f, 0.5f), c.P(0.28f, 0.85f), t);
    }));
    Add("pause", square([](ImDrawList& l, const Canvas& c, ImU32 t) {
        l.AddRectFilled(c.P(0.22f, 0.15f), c.P(0.42f, 0.85f), t, c.L(0.04f));
        l.AddRectFilled(c.P(0.58f, 0.15f), c.P(0.78f, 0.85f), t, c.L(0.04f));
    }));
    Add("close", square(Cross));
    Add("check", square(Check));
    Add("arrow_left", square([](ImDrawList& l, const Canvas& c, ImU32 t) { Arrow(l, c, t, false); }));
    Add("arrow_right", square([](ImDrawList& l, const Canvas& c, ImU32 t) { Arrow(l, c, t, true); }));
    Add("settings", square(Gear));
    Add("lock", square(Lock));
    Add("leaderboard", square(Trophy));
    Add("trophy", square(Trophy));
    Add("shop", square(Cart));
    Add("missions", square(Flag));
    Add("sound_on", square([](ImDrawList& l, const Canvas& c, ImU32 t) { Speaker(l, c, t, false); }));
    Add("sound_off", square([](ImDrawList& l, const Canvas& c, ImU32 t) { Speaker(l, c, t, true); }));
    Add("character", square(Person));
    Add("theme", square(Mountains));
    Add("quillan_icon", square(Hero));
    Add("theme_day", square(Mountains));
    Add("acc_cap", square(Cap));
    Add("acc_crown", square(Crown));
    Add("acc_scarf", square(Scarf));
    Add("acc_pennant", square(Pennant));
    Add("acc_lantern", square(Lantern));
    // The shop's buy button, and the same once the thing is owned.
    Add("shop_buy", [](ImDrawList& l, ImVec2 min, ImVec2 max, ImU32 t) { ShopButton(l, min, max, t, Rgba(41, 168, 82)); });
    Add("shop_owned", [](ImDrawList& l, ImVec2 min, ImVec2 max, ImU32 t) { ShopButton(l, min, max, t, Rgba(140, 148, 163)); });
    Add("none", square([](ImDrawList& l, const Canvas& c, ImU32 t) {
        l.AddCircle(c.P(0.5f, 0.5f), c.L(0.4f), t, 32, c.L(0.08f));
        // The slash ends about 0.396 from the centre, so it meets the ring of radius 0.4.
        l.AddLine(c.P(0.22f, 0.78f), c.P(0.78f, 0.22f), t, c.L(0.08f));
    }));
}

bool SpriteLibrary::Draw(ImDrawList& list, std::string_view name, ImVec2 min, ImVec2 max, ImU32 tint) const {
    // The map is keyed by std::string without a transparent hash, so the view is copied into a
    // temporary string for the lookup.
    if (auto it = m_Painters.find(std::string(name)); it != m_Painters.end()) {
        // Calling an empty std::function throws std::bad_function_call, so a painter passed to Add
        // must hold a callable.
        it->second(list, min, max, tint);
        return true;
    }
    // A visible placeholder: the sprite is named in content but nobody drew it yet.
    list.AddRectFilled(min, max, Tinted(IM_COL32(255, 0, 255, 160), tint));
    list.AddLine(min, max, IM_COL32(255, 255, 255, 200), 2.0f);
    list.AddLine(ImVec2(min.x, max.y), ImVec2(max.x, min.y), IM_COL32(255, 255, 255, 200), 2.0f);
    return false;
}

std::vector<std::string> SpriteLibrary::names() const {
    std::vector<std::string> out;
    for (const auto& [name, painter] : m_Painters) out.push_back(name);
    // The map's iteration order is unspecified; sorting gives callers a stable list.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace host
