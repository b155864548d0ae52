/*
 * Drives text fields both by direct calls and by simulated taps, keys and typing, then checks the
 * text, caret, selection, focus and events that result. Direct edits such as Insert work at once
 * and need no focus, while keyboard input is queued, handled in a frame and reaches only the
 * focused field. The fixture records finished edits and value changes in two lists, which the
 * tests compare as a whole to catch missing, extra or misordered events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/InputField.h"

using namespace engine;
using Type = InputField::ContentType;

namespace {

struct FieldFixture : UiFixture {
    GameObject* canvas = nullptr;
    // Entries read "name:text" in the order the edits ended; the list of changes below holds the
    // text alone.
    std::vector<std::string> ended;
    std::vector<std::string> changed;

    // An override replaces the base version, so that one has to be called by hand, before the
    // canvas is added.
    void SetUp() override {
        UiFixture::SetUp();
        canvas = &AddCanvas("Canvas");
    }

    // Fields are 300 by 50, so a tap on the given centre hits the field, and fields 200 apart
    // vertically do not overlap.
    InputField& AddField(const std::string& name, glm::vec2 center) {
        GameObject& object = AddNode(*canvas, name, center, {300, 50});
        object.AddComponent<Image>();
        auto& field = object.AddComponent<InputField>();
        // The name is captured by value because the parameter is a reference that may be gone by
        // the time the event fires.
        field.onEndEdit.AddListener([this, name](std::string text) { ended.push_back(name + ":" + text); });
        field.onValueChanged.AddListener([this](std::string text) { changed.push_back(text); });
        return field;
    }

    // Press and release are queued together, so the key goes down and up within one frame and must
    // still count.
    void Key(KeyCode key) {
        input.PushKey(key, true);
        input.PushKey(key, false);
        Frame();
    }
    void TypeText(const std::string& text) {
        input.PushText(text);
        Frame();
    }
};

}  // namespace

using InputFields = FieldFixture;

// Unwanted characters are dropped one by one rather than the whole input being refused:
// "-12a3-4.5" loses the a, the second minus and the point. In the malformed case the lone \xC3
// goes but the bracket after it stays. A limit of 0 means none.
TEST_F(InputFields, TypedTextKeepsToTheLimitAndTheContentType) {
    struct Case {
        const char* name;
        Type type;
        int limit;
        const char* initial;
        const char* typed;
        const char* expected;
        // Rows that leave this out type at the end of the initial text.
        bool caretAtStart = false;
    } cases[] = {
        {"limit stops typing", Type::Standard, 5, "", "abcdefg", "abcde"},
        {"a full field takes nothing", Type::Standard, 3, "abc", "d", "abc"},
        {"limit counts characters, not bytes", Type::Standard, 3, "", "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"control characters and line breaks are dropped", Type::Standard, 0, "", "a\tb\nc\r\x7F", "abc"},
        {"malformed UTF-8 is dropped", Type::Standard, 0, "", "a\xFF\xC3(b\xE2\x82", "a(b"},
        {"integers: digits and one leading minus", Type::IntegerNumber, 0, "", "-12a3-4.5", "-12345"},
        {"integers: nothing goes before the minus", Type::IntegerNumber, 0, "-5", "7-", "-5", true},
        {"e-mail: no spaces, one @", Type::EmailAddress, 0, "", "j o@x@y.io", "jo@xy.io"},
        {"passwords take any printable character", Type::Password, 0, "", "P@ss w0rd!", "P@ss w0rd!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputField& field = AddField("Field", {270, 480});
        field.SetContentType(c.type);
        field.SetCharacterLimit(c.limit);
        field.SetText(c.initial);
        field.SetCaretPosition(c.caretAtStart ? 0 : field.length());
        field.Insert(c.typed);
        EXPECT_EQ(field.text(), c.expected);
        // Every case reuses the same name and place, so the old field has to be gone before the
        // next one is added.
        world.Destroy(field.gameObject());
        Frame();
    }
}

TEST_F(InputFields, EditingWorksAtTheCaretAndReplacesTheSelection) {
    InputField& field = AddField("Name", {270, 480});
    field.SetText("Quilan");
    // Positions count the gaps between characters: 4 lies between "Quil" and "an", and the
    // inserted letter pushes the caret to 5.
    field.SetCaretPosition(4);
    field.Insert("l");
    EXPECT_EQ(field.text(), "Quillan");
    EXPECT_EQ(field.caretPosition(), 5u);

    field.SetSelection(1, 5);  // "uill"
    field.Insert("xy");
    EXPECT_EQ(field.text(), "Qxyan");
    field.SetSelection(0, 2);
    EXPECT_TRUE(field.DeleteBackward());
    EXPECT_EQ(field.text(), "yan");
    field.MoveCaretToEnd(false);
    EXPECT_FALSE(field.DeleteForward()) << "nothing after the caret";
    field.MoveCaret(-1, true);  // shift+left selects the "n"
    EXPECT_EQ(field.selectionStart(), 2u);
    // With a selection, this removes the selected text, whichever side of the caret it is on.
    EXPECT_TRUE(field.DeleteForward());
    EXPECT_EQ(field.text(), "ya");
    field.MoveCaret(-10, false);
    EXPECT_EQ(field.caretPosition(), 0u) << "the caret stays inside the text";
    EXPECT_FALSE(field.DeleteBackward());

    // With a full field, typing over a selection still replaces it.
    field.SetCharacterLimit(2);
    field.SelectAll();
    // The selection is removed before the limit is applied: "ya" frees two places, so "ab" fits
    // and the c is dropped.
    field.Insert("abc");
    EXPECT_EQ(field.text(), "ab");
}

TEST_F(InputFields, ReadOnlyFieldsRefuseTheKeyboardButTakeProgrammaticText) {
    InputField& field = AddField("Username", {270, 480});
    field.SetText("runner7");
    field.SetReadOnly(true);
    // The SetText above raised a change of its own, which must not be counted against the
    // keyboard.
    changed.clear();

    Tap({270, 480});
    ASSERT_TRUE(field.isFocused()) << "a read-only field can still be focused";
    TypeText("x");
    Key(KeyCode::Backspace);
    // If the caret is at the end, this step puts a character after it, so that Delete would have
    // something to remove.
    Key(KeyCode::LeftArrow);
    Key(KeyCode::Delete);
    EXPECT_EQ(field.text(), "runner7");
    EXPECT_TRUE(changed.empty());

    field.SetText("other");
    EXPECT_EQ(field.text(), "other");
    EXPECT_EQ(changed, (std::vector<std::string>{"other"}));
}

TEST_F(InputFields, PasswordsAreDrawnMaskedOnePerCharacter) {
    InputField& field = AddField("Password", {270, 480});
    field.SetContentType(Type::Password);
    // The literal is split because a hex escape swallows every hex digit that follows, and the c
    // of "cret" is one.
    field.SetText("s\xC3\xA9" "cret");  // six characters, seven bytes
    const std::string bullet = "\xE2\x80\xA2";
    std::string expected;
    // Masking byte by byte would give seven bullets instead of six.
    for (int i = 0; i < 6; ++i) expected += bullet;
    EXPECT_EQ(field.DisplayText(), expected);
    EXPECT_EQ(field.text(), "s\xC3\xA9" "cret") << "the real text stays available to the game";

    field.SetContentType(Type::Standard);
    EXPECT_EQ(field.DisplayText(), "s\xC3\xA9" "cret");
}

TEST_F(InputFields, FocusComesWithAClickAndTheEditEndsOnEnterOrAClickElsewhere) {
    InputField& name = AddField("Name", {270, 700});
    InputField& email = AddField("Email", {270, 500});
    name.SetCharacterLimit(5);

    TypeText("ignored");  // nothing focused yet
    Tap({270, 700});
    ASSERT_TRUE(name.isFocused());
    EXPECT_EQ(events.focusedField(), &name);
    // Five of the seven letters fit. Had the earlier "ignored" reached this field, it would
    // already be full and show other text.
    TypeText("Quillan");
    EXPECT_EQ(name.text(), "Quill");
    Key(KeyCode::Backspace);
    Key(KeyCode::Return);
    EXPECT_FALSE(name.isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Name:Quil"}));

    // A click on another field moves the focus; a click on empty space ends that edit too.
    Tap({270, 700});
    // Nothing was typed since the last tap, yet losing the focus still reports the edit, hence the
    // second "Name:Quil" below.
    Tap({270, 500});
    EXPECT_TRUE(email.isFocused());
    TypeText("a@b.io");
    Tap({270, 100});
    EXPECT_EQ(events.focusedField(), nullptr);
    EXPECT_EQ(ended, (std::vector<std::string>{"Name:Quil", "Name:Quil", "Email:a@b.io"}));
    EXPECT_EQ(email.text(), "a@b.io");
}

TEST_F(InputFields, FieldsThatCannotBeUsedLoseOrNeverGetTheFocus) {
    InputField& field = AddField("Name", {270, 480});
    field.SetInteractable(false);
    Tap({270, 480});
    // Asks for the focus from code, so the refusal cannot rest on the tap handling alone.
    field.ActivateInputField();
    EXPECT_FALSE(field.isFocused());

    field.SetInteractable(true);
    Tap({270, 480});
    ASSERT_TRUE(field.isFocused());
    field.gameObject().SetActive(false);  // the panel closes while typing
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(events.focusedField(), nullptr);
    EXPECT_TRUE(ended.empty()) << "closing the panel is not a finished edit";
    field.gameObject().SetActive(true);
    // Showing the field again does not give the focus back, so this text goes nowhere.
    TypeText("late");
    EXPECT_EQ(field.text(), "");
}

TEST_F(InputFields, ProgrammaticTextIsCutToTheLimit) {
    InputField& field = AddField("Handle", {270, 480});
    field.SetText("a_rather_long_handle");
    // Lowering the limit also cuts text that is already there, keeping its first six characters.
    field.SetCharacterLimit(6);
    EXPECT_EQ(field.text(), "a_rath");
    field.SetText("0123456789");
    EXPECT_EQ(field.text(), "012345");
    field.SetCharacterLimit(-3);  // no limit
    field.SetText("0123456789");
    EXPECT_EQ(field.text(), "0123456789");
}
