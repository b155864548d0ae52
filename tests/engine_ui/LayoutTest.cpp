/*
 * Checks where UI nodes land on screen, in pixels with y growing upward, under canvas scaling,
 * transform scale and vertical stacking. Each test builds a small tree through the fixture,
 * changes the screen size, a scale or a scroll offset, and compares the resulting screen
 * rectangles or scale factors with figures worked out by hand. Anchored rectangles are read
 * without stepping a frame, while list rows are read only after a first Frame() has placed them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "engine/ui/VerticalList.h"

using namespace engine;

namespace {

// The rectangles are written as {min, max} corner pairs in final screen pixels, after the canvas
// scale, not in reference units.
struct RectCase {
    const char* screen;
    int width, height;
    ScreenRect cornerButton, panel, title;
};

// The four edges are separate EXPECT checks, so one wrong edge does not hide the others, and
// `what` names the node in the failure text.
void ExpectRect(const ScreenRect& actual, const ScreenRect& expected, const char* what) {
    EXPECT_NEAR(actual.min.x, expected.min.x, 0.01f) << what;
    EXPECT_NEAR(actual.min.y, expected.min.y, 0.01f) << what;
    EXPECT_NEAR(actual.max.x, expected.max.x, 0.01f) << what;
    EXPECT_NEAR(actual.max.y, expected.max.y, 0.01f) << what;
}

}  // namespace

using Layout = UiFixture;

TEST_F(Layout, AnchorsPlaceNodesOnScreensOfDifferentSizes) {
    // Reference 540x960, following the width: 1080-wide screens draw at twice the size.
    const RectCase cases[] = {
        {"reference", 540, 960, {{430, 20}, {530, 70}}, {{20, 20}, {520, 940}}, {{170, 890}, {370, 930}}},
        {"double", 1080, 1920, {{860, 40}, {1060, 140}}, {{40, 40}, {1040, 1880}}, {{340, 1780}, {740, 1860}}},
        {"short", 1080, 960, {{860, 40}, {1060, 140}}, {{40, 40}, {1040, 920}}, {{340, 820}, {740, 900}}},
    };
    GameObject& canvasObject = AddCanvas("Canvas");
    canvasObject.GetComponent<Canvas>()->matchWidthOrHeight = 0.0f;

    // Bottom-right corner, 10 in from the right and 20 up.
    auto& corner = canvasObject.CreateChild("Corner").AddComponent<UIRect>();
    // The anchor serves as the pivot too: on the reference screen the right edge is 540 - 10 = 530
    // and the left 530 - 100 = 430, with the bottom edge at 20.
    corner.Place({1, 0}, {-10, 20}, {100, 50});
    // Stretched over the canvas with a 20 margin all round.
    GameObject& panelObject = canvasObject.CreateChild("Panel");
    auto& panel = panelObject.AddComponent<UIRect>();
    panel.Stretch();
    // On a stretched node sizeDelta is added to the parent's size: 540 - 40 = 500 wide, centred,
    // gives x 20..520.
    panel.sizeDelta = {-40, -40};
    // Hanging 10 below the panel's top edge, centred.
    auto& title = panelObject.CreateChild("Title").AddComponent<UIRect>();
    title.Place({0.5f, 1}, {0, -10}, {200, 40});

    // The same nodes serve all the sizes, and no frame runs between the resize and the reads, so
    // the rectangles must follow the new screen size at once.
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.screen);
        input.SetScreenSize(c.width, c.height);
        ExpectRect(corner.screenRect(), c.cornerButton, "corner");
        ExpectRect(panel.screenRect(), c.panel, "panel");
        ExpectRect(title.screenRect(), c.title, "title");
    }
}

// With match 0.5, 1080x480 has ratios 2 and 0.5 to the 540x960 reference. Their base-2 logarithms,
// 1 and -1, average to 0, giving scale 1, where a plain average of the ratios would give 1.25.
TEST_F(Layout, CanvasScaleBlendsWidthAndHeightInLogSpace) {
    struct ScaleCase {
        int width, height;
        float match, scale;
    } cases[] = {
        {1080, 1920, 0.5f, 2.0f},
        {1080, 480, 0.5f, 1.0f},  // twice as wide, half as tall
        {1080, 480, 1.0f, 0.5f},
        {1080, 480, 0.0f, 2.0f},
    };
    Canvas& canvas = *AddCanvas("Canvas").GetComponent<Canvas>();
    for (const ScaleCase& c : cases) {
        input.SetScreenSize(c.width, c.height);
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-5f) << c.width << "x" << c.height << " match " << c.match;
    }
    canvas.referenceResolution = {0, 960};
    EXPECT_EQ(canvas.ScaleFactor(), 1.0f) << "a broken reference resolution falls back to 1";
}

TEST_F(Layout, TransformScaleShrinksANodeAndItsChildrenAboutThePivot) {
    GameObject& canvas = AddCanvas("Canvas");
    GameObject& countdown = AddNode(canvas, "Countdown", {270, 480}, {200, 100});
    GameObject& inner = AddNode(countdown, "Inner", {0, 0}, {20, 20});  // bottom-left corner of the node
    // Inner's centre is (-100, -50) from the pivot at (270, 480). Halved, that puts it at (220,
    // 455), and its 20-pixel side becomes 10, hence 215..225 by 450..460.
    countdown.transform().SetLocalScale({0.5f, 0.5f, 1.0f});

    ExpectRect(countdown.GetComponent<UIRect>()->screenRect(), {{220, 455}, {320, 505}}, "scaled node");
    ExpectRect(inner.GetComponent<UIRect>()->screenRect(), {{215, 450}, {225, 460}}, "child of scaled node");
}

TEST_F(Layout, VerticalListStacksActiveRowsTopDownAndClampsItsScroll) {
    GameObject& canvas = AddCanvas("Canvas");
    GameObject& listObject = AddNode(canvas, "List", {270, 480}, {300, 100});  // top edge at y = 530
    auto& list = listObject.AddComponent<VerticalList>();
    list.spacing = 10;
    list.paddingTop = 5;
    list.paddingLeft = 20;
    float heights[] = {50, 30, 40, 60};
    // The rows have zero width, yet are expected at x 140..420: the list gives them its own width
    // less the left padding.
    for (int i = 0; i < 4; ++i) AddNode(listObject, "Row" + std::to_string(i), {0, 0}, {0, heights[i]});
    listObject.FindChild("Row2")->SetActive(false);  // takes no room
    Frame();

    auto row = [&](int i) { return listObject.FindChild("Row" + std::to_string(i))->GetComponent<UIRect>()->screenRect(); };
    ExpectRect(row(0), {{140, 475}, {420, 525}}, "row 0");
    ExpectRect(row(1), {{140, 435}, {420, 465}}, "row 1");
    ExpectRect(row(3), {{140, 365}, {420, 425}}, "row 3 follows row 1");
    EXPECT_FLOAT_EQ(list.contentHeight(), 5 + 50 + 10 + 30 + 10 + 60);

    list.SetScrollOffset(1000);
    // The content is 165 high and the view 100, so the offset stops at 65. Row 3 moves from y
    // 365..425 to 430..490, its bottom meeting the list's, with no frame stepped in between.
    EXPECT_FLOAT_EQ(list.scrollOffset(), list.contentHeight() - 100) << "the last row ends at the bottom";
    ExpectRect(row(3), {{140, 430}, {420, 490}}, "row 3 scrolled up into view");
    list.SetScrollOffset(-50);
    EXPECT_FLOAT_EQ(list.scrollOffset(), 0.0f);

    // A row added during a frame is placed by the end of it.
    AddNode(listObject, "Row4", {0, 0}, {0, 20});
    Frame();
    ExpectRect(row(4), {{140, 335}, {420, 355}}, "new row at the end");
}
