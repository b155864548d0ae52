/*
 * Drives a small menu scene through HeadlessGame, with no window, and checks what the UI and the
 * game each see of clicks, typing, keys and swipes. BuildMenu creates the scene, and the Harness
 * fixture registers and loads it before each test. HandsReader stands in for the game: it records
 * the input that the UI left alone, so a test can tell whether a press went to a button, to the
 * game or to neither. Tests address objects by their path from the scene root.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/harness/HeadlessGame.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

using namespace engine;
using ::testing::HasSubstr;

namespace {

// Reads the player's hands the way the runner does: arrow keys, and one-finger swipes that
// did not start on the UI.
class HandsReader : public Component {
public:
    std::vector<std::string> moves;

protected:
    void OnUpdate() override {
        if (Input::GetKeyDown(KeyCode::LeftArrow)) moves.push_back("key left");
        for (int i = 0; i < Input::touchCount(); ++i) {
            Touch touch = Input::GetTouch(i);
            // A touch taken by the UI is dropped in every phase, so it neither sets a start point
            // nor adds a move.
            if (touch.consumedByUI) continue;
            if (touch.phase == TouchPhase::Began) m_Start = touch.position;
            if (touch.phase == TouchPhase::Ended) {
                glm::vec2 travel = touch.position - m_Start;
                // Only sideways travel counts, and it must exceed 50: from x 100 to 400 is 300, a
                // swipe right, while exactly 50 is still a tap.
                moves.push_back(travel.x > 50 ? "swipe right" : travel.x < -50 ? "swipe left" : "tap");
            }
        }
    }

private:
    // Kept between frames, because a touch begins in one frame and ends in a later one.
    glm::vec2 m_Start{0.0f};
};

UIRect& Node(GameObject& object, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    auto& rect = object.AddComponent<UIRect>();
    rect.Place(anchor, position, size);
    return rect;
}

// Canvas/Loadout/{RunButton(+Label), NameInput, Locked}, Canvas/Popup/OkButton (hidden), Hands.
void BuildMenu(Scene&) {
    World& world = World::Current();
    GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& loadout = canvas.CreateChild("Loadout");
    loadout.AddComponent<UIRect>().Stretch();

    GameObject& run = loadout.CreateChild("RunButton");
    Node(run, {0.5f, 0}, {0, 100}, {200, 80});
    run.AddComponent<Image>();
    auto& runButton = run.AddComponent<Button>();
    GameObject& label = run.CreateChild("Label");
    label.AddComponent<UIRect>().Stretch();
    auto& labelText = label.AddComponent<Text>();
    labelText.text = "RUN";
    // The lambda refers to the Text component itself, not to a local of this function, so it still
    // works after BuildMenu returns, as long as the label exists.
    runButton.onClick.AddListener([&labelText] { labelText.text = "Run!"; });

    GameObject& name = loadout.CreateChild("NameInput");
    Node(name, {0.5f, 0.5f}, {0, 0}, {300, 50});
    name.AddComponent<Image>();
    name.AddComponent<InputField>().SetCharacterLimit(5);

    GameObject& locked = loadout.CreateChild("Locked");
    Node(locked, {0, 1}, {20, -20}, {100, 40});
    locked.AddComponent<Image>();
    locked.AddComponent<Button>().SetInteractable(false);

    GameObject& popup = canvas.CreateChild("Popup");
    popup.AddComponent<UIRect>().Stretch();
    // The popup's image stretches over the whole canvas, so once shown it lies over RunButton and
    // blocks clicks on it.
    popup.AddComponent<Image>().color = {0, 0, 0, 0.5f};
    GameObject& ok = popup.CreateChild("OkButton");
    Node(ok, {0.5f, 0.5f}, {0, 200}, {120, 60});
    ok.AddComponent<Image>();
    ok.AddComponent<Button>();
    // Only the popup is switched off. OkButton's own flag stays on, which is why its click error
    // names Canvas/Popup as the cause.
    popup.SetActive(false);

    world.CreateObject("Hands").AddComponent<HandsReader>();
}

struct Harness : ::testing::Test {
    HeadlessGame game;
    void SetUp() override {
        // The build list maps scene names to builders, so it must be set before LoadScene can find
        // "Menu". If the load fails, the fatal assertion here keeps the test body from running.
        game.SetBuildList({{"Menu", BuildMenu}});
        ASSERT_TRUE(game.LoadScene("Menu"));
    }
    std::vector<std::string>& moves() { return game.Get<HandsReader>("Hands")->moves; }
};

}  // namespace

TEST_F(Harness, ClicksAButtonByPathThroughTheUi) {
    // The path names the button, but the text sits on its Label child, so TextOf also looks below
    // the object.
    EXPECT_EQ(game.TextOf("Canvas/Loadout/RunButton"), "RUN");
    ASSERT_TRUE(game.ClickButton("Canvas/Loadout/RunButton"));
    EXPECT_EQ(game.TextOf("Canvas/Loadout/RunButton"), "Run!");
    EXPECT_TRUE(moves().empty()) << "the click is not also a tap for the game";

    game.Get<Canvas>("Canvas")->referenceResolution = {270, 480};  // everything twice as large
    // 1080 / 270 and 1920 / 480 both give a scale of 4. The click must follow the button to its
    // new place on screen.
    game.SetScreenSize(1080, 1920);
    EXPECT_TRUE(game.ClickButton("Canvas/Loadout/RunButton"));
}

TEST_F(Harness, ClickFailuresSayWhatIsWrongWithThePath) {
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"Canvas/Loadout/Nope", "No object at \"Canvas/Loadout/Nope\""},
        {"Canvas/Loadout/NameInput", "\"Canvas/Loadout/NameInput\" has no Button"},
        {"Canvas/Loadout/Locked", "\"Canvas/Loadout/Locked\" is not interactable"},
        {"Canvas/Popup/OkButton", "\"Canvas/Popup/OkButton\" is inactive (\"Canvas/Popup\" is inactive)"},
    };
    for (const Case& c : cases) {
        Result<void> result = game.ClickButton(c.path);
        EXPECT_FALSE(result) << c.path;
        EXPECT_THAT(result.error(), HasSubstr(c.message));
    }

    game.Find("Canvas/Popup")->SetActive(true);
    ::testing::AssertionResult covered = game.ClickButton("Canvas/Loadout/RunButton");
    EXPECT_FALSE(covered);
    EXPECT_THAT(covered.message(), HasSubstr("is covered by \"Canvas/Popup\""));
    // The unchanged label shows that the refused click never reached the button's listener.
    EXPECT_EQ(game.TextOf("Canvas/Loadout/RunButton"), "RUN");
    // OkButton is a child of the popup that covers the rest, so the popup does not block it.
    EXPECT_TRUE(game.ClickButton("Canvas/Popup/OkButton"));
}

TEST_F(Harness, TypesIntoAFieldAndEndsTheEditWithEnter) {
    std::vector<std::string> ended;
    auto* field = game.Get<InputField>("Canvas/Loadout/NameInput");
    field->onEndEdit.AddListener([&](std::string text) { ended.push_back(text); });

    // Seven letters are typed into a field limited to five, so "Quillan" is cut to "Quill", and
    // Type still reports success.
    ASSERT_TRUE(game.Type("Canvas/Loadout/NameInput", "Quillan"));
    EXPECT_EQ(game.TextOf("Canvas/Loadout/NameInput"), "Quill");
    EXPECT_TRUE(ended.empty());
    game.PressKey(KeyCode::Return);
    EXPECT_EQ(ended, (std::vector<std::string>{"Quill"}));
    EXPECT_FALSE(field->isFocused());

    field->SetText("");
    field->SetReadOnly(true);
    // Type succeeds because the field exists, even though it takes no text. It fails below because
    // RunButton has no InputField.
    EXPECT_TRUE(game.Type("Canvas/Loadout/NameInput", "x"));
    EXPECT_EQ(game.TextOf("Canvas/Loadout/NameInput"), "") << "read-only fields refuse typing";
    EXPECT_FALSE(game.Type("Canvas/Loadout/RunButton", "x"));
}

TEST_F(Harness, KeysSwipesAndTapsReachTheGame) {
    game.PressKey(KeyCode::LeftArrow);
    game.Swipe({100, 600}, {400, 600}, 4);
    game.Swipe({400, 600}, {100, 620});
    game.Tap({270, 700});
    // Its travel of 230 would read as a swipe right, so the list below would have a fifth entry if
    // the UI had not taken the touch.
    game.Swipe({270, 100}, {500, 100});  // starts on the run button: the UI's, not the game's
    EXPECT_EQ(moves(), (std::vector<std::string>{"key left", "swipe right", "swipe left", "tap"}));
    EXPECT_EQ(game.TextOf("Canvas/Loadout/RunButton"), "RUN") << "released off the button";
}

TEST_F(Harness, RunsFixedFramesAndKeepsTheLog) {
    // Frames are counted as a difference, so any that ran while the scene loaded do not matter.
    // One second must add exactly 60.
    uint64_t before = Time::frameCount();
    game.Seconds(1.0);
    EXPECT_EQ(Time::frameCount() - before, 60u);
    EXPECT_NEAR(Time::time(), 1.0, 1e-4);

    EXPECT_FALSE(game.LoadScene("Nowhere"));
    EXPECT_TRUE(game.log().Contains(LogLevel::Error, "Nowhere"));
    // The menu can still be queried, so the failed load left the current scene in place.
    EXPECT_FALSE(game.IsActive("Canvas/Popup"));
    EXPECT_TRUE(game.IsActive("Canvas/Loadout"));
    // A missing object gives nullopt, which keeps it apart from a text that exists but is empty.
    EXPECT_EQ(game.TextOf("Canvas/Nope"), std::nullopt);
}
