#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalList.h"

using namespace engine;

using Pointer = UiFixture;

TEST_F(Pointer, TheTopmostWidgetTakesTheClick) {
    int back = 0, front = 0, overlay = 0;
    GameObject& low = AddCanvas("Low", 0);
    GameObject& high = AddCanvas("High", 5);  // made second but...
    GameObject& lowest = AddCanvas("Lowest", -1);  // ...sort order, not creation, decides
    AddButton(low, "Back", {200, 200}, {100, 100}, back);
    AddButton(low, "Front", {220, 220}, {100, 100}, front);  // later sibling draws above
    AddButton(high, "Overlay", {300, 300}, {100, 100}, overlay);
    int under = 0;
    AddButton(lowest, "Under", {300, 300}, {100, 100}, under);

    Tap({160, 160});  // only Back is here
    Tap({230, 230});  // Back and Front overlap
    Tap({260, 260});  // Front and Overlay overlap
    EXPECT_EQ(back, 1);
    EXPECT_EQ(front, 1);
    EXPECT_EQ(overlay, 1);
    EXPECT_EQ(under, 0);

    high.SetActive(false);  // a hidden canvas takes nothing
    Tap({260, 260});
    EXPECT_EQ(front, 2);
}

TEST_F(Pointer, InactiveAndNonInteractableWidgetsTakeNoClicks) {
    struct Case {
        const char* name;
        bool active, interactable, hasImage;
        int expectTop, expectBottom;
    } cases[] = {
        {"active and interactable", true, true, true, 1, 0},
        {"inactive: the click falls through", false, true, true, 0, 1},
        {"not interactable, with a background: swallowed", true, false, true, 0, 0},
        {"not interactable, nothing drawn: falls through", true, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& canvas = AddCanvas("Canvas");
        int top = 0, bottom = 0;
        AddButton(canvas, "Bottom", {100, 100}, {80, 80}, bottom);
        Button& button = AddButton(canvas, "Top", {100, 100}, {80, 80}, top);
        if (!c.hasImage) button.gameObject().GetComponent<Image>()->raycastTarget = false;
        button.SetInteractable(c.interactable);
        button.gameObject().SetActive(c.active);
        Tap({100, 100});
        EXPECT_EQ(top, c.expectTop);
        EXPECT_EQ(bottom, c.expectBottom);
        world.Destroy(canvas);
        Frame();
    }
}

TEST_F(Pointer, AClickNeedsTheReleaseOverThePressedButton) {
    GameObject& canvas = AddCanvas("Canvas");
    int a = 0, b = 0;
    Button& buttonA = AddButton(canvas, "A", {100, 100}, {80, 80}, a);
    AddButton(canvas, "B", {300, 100}, {80, 80}, b);

    Tap({100, 100}, {300, 100});  // pressed on A, released on B
    Tap({300, 300}, {100, 100});  // pressed on nothing, released on A
    Tap({100, 100}, {200, 300});  // pressed on A, released on nothing
    EXPECT_EQ(a + b, 0);

    // Sliding off and back on before lifting still clicks; the pressed look follows the finger.
    input.PushTouch(1, {100, 100}, TouchPhase::Began);
    Frame();
    EXPECT_TRUE(buttonA.isPressed());
    input.PushTouch(1, {250, 250}, TouchPhase::Moved);
    Frame();
    EXPECT_FALSE(buttonA.isPressed());
    input.PushTouch(1, {110, 90}, TouchPhase::Moved);
    Frame();
    EXPECT_TRUE(buttonA.isPressed());
    input.PushTouch(1, {110, 90}, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(a, 1);
    EXPECT_FALSE(buttonA.isPressed());

    // A button made non-interactable mid-press does not click; a canceled touch never does.
    input.PushTouch(1, {100, 100}, TouchPhase::Began);
    Frame();
    buttonA.SetInteractable(false);
    input.PushTouch(1, {100, 100}, TouchPhase::Ended);
    Frame();
    buttonA.SetInteractable(true);
    input.PushTouch(1, {100, 100}, TouchPhase::Began);
    Frame();
    input.PushTouch(1, {100, 100}, TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(a, 1);
}

TEST_F(Pointer, LabelsAndIconsInsideAButtonPassTheClickToIt) {
    GameObject& canvas = AddCanvas("Canvas");
    int clicks = 0;
    Button& button = AddButton(canvas, "Run", {270, 100}, {200, 80}, clicks);
    GameObject& label = AddNode(button.gameObject(), "Label", {100, 40}, {200, 80});
    label.AddComponent<Text>().text = "RUN";
    AddNode(button.gameObject(), "Icon", {20, 40}, {30, 30}).AddComponent<Image>();  // blocks, inside the button

    Tap({270, 100});  // over the label
    Tap({190, 100});  // over the icon
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(events.lastClicked(), Handle<Selectable>(&button));
}

TEST_F(Pointer, TouchesThatBeginOverTheUiAreConsumedForTheGame) {
    GameObject& canvas = AddCanvas("Canvas");
    int clicks = 0;
    AddButton(canvas, "Pause", {500, 900}, {60, 60}, clicks);

    input.PushTouch(1, {500, 900}, TouchPhase::Began);  // on the button
    input.PushTouch(2, {270, 300}, TouchPhase::Began);  // on the open track
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_TRUE(Input::GetTouch(0).consumedByUI);
    EXPECT_FALSE(Input::GetTouch(1).consumedByUI);
    EXPECT_TRUE(events.isPointerOverUI());

    // Swiping off the button keeps the touch the UI's.
    input.PushTouch(1, {300, 500}, TouchPhase::Moved);
    input.PushTouch(2, {270, 500}, TouchPhase::Moved);
    Frame();
    EXPECT_TRUE(Input::GetTouch(0).consumedByUI);
    EXPECT_FALSE(Input::GetTouch(1).consumedByUI);
    EXPECT_FALSE(events.isPointerOverUI());
    input.PushTouch(1, {300, 500}, TouchPhase::Ended);
    input.PushTouch(2, {270, 500}, TouchPhase::Ended);
    Frame();
    EXPECT_TRUE(Input::GetTouch(0).consumedByUI) << "still marked on its last frame";
    EXPECT_EQ(clicks, 0);
}

TEST_F(Pointer, ScrollableListsClipTheirRowsAndDragInsteadOfClicking) {
    GameObject& canvas = AddCanvas("Canvas");
    GameObject& listObject = AddNode(canvas, "List", {270, 480}, {300, 200});  // y 380..580
    auto& list = listObject.AddComponent<VerticalList>();
    list.scrollable = true;
    int clicks[4] = {};
    for (int i = 0; i < 4; ++i) AddButton(listObject, "Row" + std::to_string(i), {0, 0}, {0, 100}, clicks[i]);
    Frame();

    Tap({270, 350});  // Row2 hangs below the list (y 280..380): clipped away
    EXPECT_EQ(clicks[2], 0);
    Tap({270, 530});
    EXPECT_EQ(clicks[0], 1);

    // Drag up by 120: the rows follow, and the row under the finger is not clicked.
    input.PushTouch(1, {270, 530}, TouchPhase::Began);
    Frame();
    input.PushTouch(1, {270, 590}, TouchPhase::Moved);
    Frame();
    input.PushTouch(1, {270, 650}, TouchPhase::Moved);
    Frame();
    input.PushTouch(1, {270, 650}, TouchPhase::Ended);
    Frame();
    EXPECT_FLOAT_EQ(list.scrollOffset(), 120.0f);
    EXPECT_EQ(clicks[0], 1);
    Tap({270, 390});  // row 3 now sits at y 300..400
    EXPECT_EQ(clicks[3], 1);
}

TEST_F(Pointer, TheMouseHoversAndClicksLikeAFinger) {
    GameObject& canvas = AddCanvas("Canvas");
    int clicks = 0;
    Button& button = AddButton(canvas, "Shop", {100, 100}, {80, 80}, clicks);
    Frame();
    EXPECT_FALSE(button.isHovered()) << "no mouse yet, nothing hovers";

    input.PushMouse({100, 100}, false);
    Frame();
    EXPECT_TRUE(button.isHovered());
    EXPECT_TRUE(events.isPointerOverUI());
    input.PushMouse({100, 100}, true);
    input.PushMouse({105, 100}, false);  // a quick click inside one frame
    Frame(2);
    EXPECT_EQ(clicks, 1);
    input.PushMouse({400, 400}, false);
    Frame();
    EXPECT_FALSE(button.isHovered());
    EXPECT_FALSE(events.isPointerOverUI());
}
