/*
 * Drives the engine's UI through the fixture's window: a test places widgets on a canvas, pushes
 * mouse or text input, runs frames, and then checks widget state or the pixels read back. SetUp
 * adds the camera and the canvas that Node and Field build on. Input and changes are followed by
 * Frames() before their effect is checked, so the number of frames between two steps is part of
 * what a test says.
 */
#include "tests/support/WindowFixture.h"

#include <algorithm>

#include <SDL.h>

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "host/ui/DrawListRenderer.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

// A canvas at the window's own resolution, so reference pixels are screen pixels.
struct UiWindowTest : WindowFixture {
    // Set only when the fixture has a host. Node dereferences it, so it needs a completed SetUp.
    GameObject* canvas = nullptr;

    void SetUp() override {
        WindowFixture::SetUp();
        if (!host) return;
        world.CreateObject("Camera").AddComponent<Camera>().backgroundColor = {0.1f, 0.1f, 0.1f, 1};
        canvas = &world.CreateObject("Canvas");
        auto& c = canvas->AddComponent<Canvas>();
        c.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    }

    // Callers give the centre, while Place receives the corner with the smallest coordinates:
    // centre {160, 240} and size {200, 80} start at {60, 200}.
    GameObject& Node(const std::string& name, glm::vec2 centre, glm::vec2 size) {
        GameObject& node = canvas->CreateChild(name);
        node.AddComponent<UIRect>().Place({0, 0}, centre - size * 0.5f, size);
        node.GetComponent<UIRect>()->pivot = {0, 0};
        return node;
    }

    InputField& Field(const std::string& name, glm::vec2 centre, InputField::ContentType type) {
        GameObject& node = Node(name, centre, {280, 60});
        auto& field = node.AddComponent<InputField>();
        field.SetContentType(type);
        field.fontSize = 28;
        return field;
    }

    // Press and release each get a frame of their own, so the UI meets them one after the other.
    void Click(glm::vec2 at) {
        PushMouseButton(at, true);
        Frames(1);
        PushMouseButton(at, false);
        Frames(1);
    }
};

}  // namespace

TEST_F(UiWindowTest, AClickedButtonRunsItsListener) {
    GameObject& node = Node("Button", {160, 240}, {200, 80});
    node.AddComponent<Image>();
    auto& button = node.AddComponent<Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    Frames(1);

    // The button spans x 60 to 260 and y 200 to 280, so y 100 misses it by 100 pixels.
    Click({60, 100});  // beside it
    EXPECT_EQ(clicks, 0);
    Click({160, 240});
    EXPECT_EQ(clicks, 1);
    button.SetInteractable(false);
    Click({160, 240});
    EXPECT_EQ(clicks, 1) << "a button that cannot be pressed ignores the click";
}

TEST_F(UiWindowTest, TypedTextReachesTheFocusedFieldWithinItsLimit) {
    InputField& field = Field("Name", {160, 300}, InputField::ContentType::Standard);
    field.SetCharacterLimit(5);
    InputField& other = Field("Other", {160, 150}, InputField::ContentType::Standard);
    Frames(1);

    PushTextInput("lost");  // no field has the keyboard yet
    Frames(1);
    EXPECT_EQ(field.text(), "");

    Click({160, 300});
    ASSERT_TRUE(field.isFocused());
    EXPECT_TRUE(SDL_IsTextInputActive()) << "typing is switched on for the focused field";
    // Two text events arrive within one frame. The limit is 5, so "Tarn" takes four places and
    // only the "w" of "wick" still fits.
    PushTextInput("Tarn");
    PushTextInput("wick");
    Frames(1);
    EXPECT_EQ(field.text(), "Tarnw");
    EXPECT_EQ(other.text(), "");

    Click({40, 40});  // elsewhere: the edit ends and typing goes off
    EXPECT_FALSE(field.isFocused());
    // Focus is gone right after the click; SDL's own typing state is looked at one frame later.
    Frames(1);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(UiWindowTest, AMaskedFieldNeverDrawsItsCharacters) {
    // Same length, different characters: a masked field must look the same for both, while
    // an ordinary field (the control) shows the difference.
    struct Case {
        InputField::ContentType type;
        bool looksTheSame;
    };
    for (const Case& c : {Case{InputField::ContentType::Password, true}, Case{InputField::ContentType::Standard, false}}) {
        InputField& field = Field("Field", {160, 240}, c.type);
        field.SetText("secret");
        Frames(1);
        const Picture first = Read();
        field.SetText("qwerty");
        Frames(1);
        const Picture second = Read();
        EXPECT_EQ(first == second, c.looksTheSame) << (c.looksTheSame ? "masked" : "plain");
        // Both cases use the same spot, so this field has to be gone before the next one is
        // created and photographed.
        world.Destroy(field.gameObject());
        Frames(1);
    }
}

TEST_F(UiWindowTest, TextIsDrawnInsideItsRect) {
    GameObject& node = Node("Label", {160, 240}, {240, 60});
    auto& text = node.AddComponent<Text>();
    text.text = "Hello";
    text.fontSize = 40;
    text.alignment = TextAlignment::MiddleCenter;
    text.color = {1, 1, 0, 1};
    Frames(1);
    const Picture picture = Read();
    int inside = 0, outside = 0;
    for (int y = 0; y < picture.size.y; ++y)
        for (int x = 0; x < picture.size.x; ++x) {
            const glm::ivec3 c = picture.At(x, y);
            // Full yellow text has red and green at 255 and blue at 0, while the dark grey
            // background fails the red and green tests.
            if (c.r < 128 || c.g < 128 || c.b > 100) continue;  // not yellow-ish
            // The node's centre plus and minus half its size: 160 ± 120 across and 240 ± 30 down.
            const bool in = x >= 40 && x <= 280 && y >= 210 && y <= 270;  // the rect, top row first
            (in ? inside : outside) += 1;
        }
    // Shows that text was drawn at all; an empty picture would also have nothing outside.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

TEST_F(UiWindowTest, AStillLayerFromItsPictureLooksAsDrawnAndShowsChangesAtOnce) {
    // A translucent panel with a box and a label on it: more pixels stacked than it covers,
    // so once still it is shown from a picture.
    GameObject& panel = Node("Panel", {160, 240}, {260, 200});
    panel.AddComponent<Image>().color = {0.1f, 0.2f, 0.6f, 0.7f};
    // The panel covers 260 x 200 = 52,000 pixels and the box adds 220 x 100 = 22,000 inside the
    // same bounds, about 1.4 times the panel before the label is counted.
    GameObject& box = panel.CreateChild("Box");
    box.AddComponent<UIRect>().Place({0, 0}, {20, 20}, {220, 100});
    box.GetComponent<UIRect>()->pivot = {0, 0};
    box.AddComponent<Image>().color = {1.0f, 0.6f, 0.1f, 0.9f};
    auto& label = panel.AddComponent<Text>();
    label.text = "Still";
    label.fontSize = 48;
    label.alignment = TextAlignment::MiddleCenter;

    // Compares by the largest difference in any colour channel, with 3 of 255 allowed for
    // rounding. ASSERT_EQ leaves only this lambda, so the test itself goes on after a size
    // mismatch.
    auto expectAlike = [](const Picture& a, const Picture& b, const char* what) {
        ASSERT_EQ(a.size, b.size);
        int worst = 0;
        for (int y = 0; y < a.size.y; ++y)
            for (int x = 0; x < a.size.x; ++x) {
                const glm::ivec3 d = glm::abs(a.At(x, y) - b.At(x, y));
                worst = std::max({worst, d.r, d.g, d.b});
            }
        EXPECT_LE(worst, 3) << what << ": the picture differs from drawing the layer by up to " << worst << "/255";
    };
    // Runs one frame with caching off to get a reference of the same scene, then switches it back
    // on. The picture to compare with must be read before this call.
    auto drawnDirectly = [&] {
        host->drawLists().SetLayerCaching(false);
        Frames(1);
        const Picture picture = Read();
        host->drawLists().SetLayerCaching(true);
        return picture;
    };

    // A still layer is drawn twice, then filled into its picture, then shown from it, so the
    // fourth frame is the first that shows the picture.
    Frames(4);
    EXPECT_EQ(host->drawLists().layerCache().pictures(), 1u);
    const Picture still = Read();
    expectAlike(still, drawnDirectly(), "still");

    // The reference frame ran without caching, so the layer gets four frames to settle into its
    // picture again before the text changes.
    Frames(4);
    label.text = "Moved";
    // Exactly one frame: with more, an outdated picture shown first would go unnoticed.
    Frames(1);
    const Picture changed = Read();
    EXPECT_FALSE(changed == still) << "the new text shows in the first frame after the change";
    expectAlike(changed, drawnDirectly(), "changed");
}

TEST_F(UiWindowTest, AStripWithFiguresSideBySideIsDrawnAsItIsEvenWhenStill) {
    // Like the run's HUD: a translucent bar with a few figures on it covers hardly more pixels
    // than its bounds, so a picture would save nothing and cost a refill at every change.
    GameObject& bar = Node("Bar", {160, 30}, {320, 60});
    bar.AddComponent<Image>().color = {0.05f, 0.07f, 0.12f, 0.55f};
    for (const char* name : {"Coins", "Score"}) {
        // The figures take x 10 to 110 and 200 to 300 of the 320 wide bar, so they never stack on
        // each other.
        GameObject& figure = bar.CreateChild(name);
        figure.AddComponent<UIRect>().Place({0, 0}, {name[0] == 'C' ? 10.0f : 200.0f, 10.0f}, {100, 40});
        figure.GetComponent<UIRect>()->pivot = {0, 0};
        figure.AddComponent<Text>().text = "1147";
        figure.GetComponent<Text>()->fontSize = 26;
    }
    // Two frames more than the still panel above needs for its picture, so a count of zero is not
    // just a matter of too little time.
    Frames(6);
    EXPECT_EQ(host->drawLists().layerCache().pictures(), 0u);
}
