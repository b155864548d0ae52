/*
 * Compares the triangles that host::ShapeFill::RoundedRect puts in an ImGui draw list with those
 * of ImGui's own AddRectFilled, and checks that none of them are long slivers. Each test empties
 * one shared background list through Fresh(), fills it and reads the vertex and index buffers
 * back. Because the list is shared, a result must be copied or measured before the next Fresh()
 * call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <imgui.h>

#include "host/ui/ShapeFill.h"

namespace {

// A draw list outside any window: shapes need only ImGui's shared drawing data.
class ShapeFillTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Context = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // leave no imgui.ini behind
        // NewFrame needs a built font atlas and a display size, so both are in place before it
        // runs.
        ImGui::GetIO().Fonts->Build();
        ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
        ImGui::NewFrame();
    }
    void TearDown() override {
        // The frame opened in SetUp stays open through the test body. It is ended without Render,
        // as the tests read the list directly.
        ImGui::EndFrame();
        ImGui::DestroyContext(m_Context);
    }
    // Hands out the same ImDrawList each time, so a reference from an earlier call shows the new
    // contents. The reset leaves the clip and texture stacks empty, hence the two pushes before
    // anything is drawn.
    static ImDrawList& Fresh() {
        ImDrawList& list = *ImGui::GetBackgroundDrawList();
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTextureID(nullptr);
        return list;
    }
    // Takes triangle numbers, not indices: triangle t owns indices 3t to 3t + 2. The absolute
    // cross product makes winding irrelevant, and overlapping triangles are counted twice. Corners
    // (0,0), (4,0), (0,3) give |4 * 3 - 0 * 0| * 0.5 = 6.
    static float Area(const ImDrawList& list, const std::vector<int>& triangles) {
        float area = 0.0f;
        for (int t : triangles) {
            const ImVec2 a = list.VtxBuffer[list.IdxBuffer[3 * t]].pos, b = list.VtxBuffer[list.IdxBuffer[3 * t + 1]].pos,
                         c = list.VtxBuffer[list.IdxBuffer[3 * t + 2]].pos;
            area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        }
        return area;
    }
    // Triangles whose three corners are opaque: the fill without its fringe.
    static std::vector<int> Solid(const ImDrawList& list) {
        std::vector<int> out;
        for (int t = 0; t < list.IdxBuffer.Size / 3; ++t) {
            bool opaque = true;
            // The outer edge of ImGui's anti-aliasing fringe has alpha zero, so one such corner is
            // enough to drop the triangle.
            for (int k = 0; k < 3; ++k) opaque &= (list.VtxBuffer[list.IdxBuffer[3 * t + k]].col >> IM_COL32_A_SHIFT) != 0;
            if (opaque) out.push_back(t);
        }
        return out;
    }

private:
    ImGuiContext* m_Context = nullptr;
};

struct Shape {
    ImVec2 min, max;
    float rounding;
};

TEST_F(ShapeFillTest, RoundedRectCoversWhatImGuiCoversWithTheSameOutlineAndFringe) {
    const ImU32 color = IM_COL32(20, 30, 64, 184);
    // A large panel; a bar 85 high whose rounding of 42.5 is exactly half its height; a box 50
    // wide asking for far more than the 25 that fit; and a small shape with fractional corners.
    for (const Shape& s : {Shape{{307, 331}, {973, 688}, 78.5f}, Shape{{467, 403}, {813, 488}, 42.5f},
                           Shape{{10, 10}, {60, 200}, 300.0f}, Shape{{0.5f, 0.25f}, {33.3f, 9.7f}, 3.0f}}) {
        ImDrawList& ours = Fresh();
        host::ShapeFill::RoundedRect(ours, s.min, s.max, color, s.rounding);
        // Copied now, because the next Fresh() empties the buffer that ours refers to.
        std::vector<ImDrawVert> ourVertices(ours.VtxBuffer.begin(), ours.VtxBuffer.end());
        const float ourArea = Area(ours, Solid(ours)), ourTotal = Area(ours, [&] {
            std::vector<int> all(static_cast<size_t>(ours.IdxBuffer.Size / 3));
            for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
            return all;
        }());
        for (ImDrawIdx i : ours.IdxBuffer) ASSERT_LT(i, ours.VtxBuffer.Size);

        ImDrawList& theirs = Fresh();
        theirs.AddRectFilled(s.min, s.max, color, s.rounding);
        const float theirArea = Area(theirs, Solid(theirs));
        std::vector<int> all(static_cast<size_t>(theirs.IdxBuffer.Size / 3));
        for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        const float theirTotal = Area(theirs, all);

        // The rings of outline vertices are ImGui's, point for point and colour for colour.
        ASSERT_EQ(static_cast<int>(ourVertices.size()), theirs.VtxBuffer.Size + 4);
        // Our buffer holds four more vertices than ImGui's. They come after the shared ones, so
        // the loop stops at ImGui's count.
        for (int i = 0; i < theirs.VtxBuffer.Size; ++i) {
            EXPECT_NEAR(ourVertices[i].pos.x, theirs.VtxBuffer[i].pos.x, 1e-3f);
            EXPECT_NEAR(ourVertices[i].pos.y, theirs.VtxBuffer[i].pos.y, 1e-3f);
            EXPECT_EQ(ourVertices[i].col, theirs.VtxBuffer[i].col);
        }
        // Same covered area, fringe and fill alike, with no triangle overlapping another (an
        // overlap would blend a translucent panel twice there).
        EXPECT_NEAR(ourArea, theirArea, 1e-3f * theirArea);
        EXPECT_NEAR(ourTotal, theirTotal, 1e-3f * theirTotal);
    }
}

TEST_F(ShapeFillTest, NoTriangleReachesFromCornerToCorner) {
    // The point of the exercise: the fill's triangles stay short, so a rasteriser does not
    // walk the same blocks again for every sliver.
    ImDrawList& list = Fresh();
    host::ShapeFill::RoundedRect(list, {307, 331}, {973, 688}, IM_COL32(20, 30, 64, 184), 78.5f);
    int longSlivers = 0;
    for (int t : Solid(list)) {
        const ImVec2 a = list.VtxBuffer[list.IdxBuffer[3 * t]].pos, b = list.VtxBuffer[list.IdxBuffer[3 * t + 1]].pos,
                     c = list.VtxBuffer[list.IdxBuffer[3 * t + 2]].pos;
        // Twice the area over the longest side is the triangle's height. With a base of 600 and a
        // height of 2 the area is 600, and 2 * 600 / 600 = 2 is under 4, so it counts as a sliver.
        const float area = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        float longest = 0.0f;
        for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            longest = std::max(longest, std::hypot(q.x - p.x, q.y - p.y));
        // Long and thin: longer than the rounding and under four pixels across.
        if (longest > 80.0f && 2.0f * area / longest < 4.0f) ++longSlivers;
    }
    EXPECT_EQ(longSlivers, 0);
}

TEST_F(ShapeFillTest, SquareCornersAndTinyShapesAreImGuisOwn) {
    // No rounding at all, and a square only 1.5 pixels wide asking for a rounding of 5.
    for (const Shape& s : {Shape{{10, 10}, {200, 100}, 0.0f}, Shape{{10, 10}, {11.5f, 11.5f}, 5.0f}}) {
        ImDrawList& ours = Fresh();
        host::ShapeFill::RoundedRect(ours, s.min, s.max, IM_COL32_WHITE, s.rounding);
        std::vector<ImDrawVert> ourVertices(ours.VtxBuffer.begin(), ours.VtxBuffer.end());
        std::vector<ImDrawIdx> ourIndices(ours.IdxBuffer.begin(), ours.IdxBuffer.end());
        ImDrawList& theirs = Fresh();
        theirs.AddRectFilled(s.min, s.max, IM_COL32_WHITE, s.rounding);
        // Both sizes must match before the loop, which indexes the two buffers side by side.
        ASSERT_EQ(static_cast<int>(ourVertices.size()), theirs.VtxBuffer.Size);
        ASSERT_EQ(static_cast<int>(ourIndices.size()), theirs.IdxBuffer.Size);
        for (int i = 0; i < theirs.IdxBuffer.Size; ++i) EXPECT_EQ(ourIndices[i], theirs.IdxBuffer[i]);
    }
}

}  // namespace
