#pragma once

#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// A one-line text entry. Clicking it takes the keyboard focus; typed text goes in at the
// caret (replacing a selection) within the character limit and the content type's rules.
// Enter, or a click elsewhere, ends the edit and tells `onEndEdit`. Read-only fields take
// the focus and move the caret but refuse every change from the keyboard.
// Positions (caret, selection, limit) count characters (code points), not bytes.
class InputField : public Selectable {
public:
    enum class ContentType {
        Standard,
        Password,       // drawn masked; the characters never reach the screen
        IntegerNumber,  // digits, with one leading minus sign
        EmailAddress,   // the characters of an address, at most one '@', no spaces
    };

    // Content.
    const std::string& text() const { return m_Text; }
    size_t length() const { return m_Chars.size(); }
    // Programmatic text (read-only fields too): cut to the character limit, otherwise taken
    // as given; tells `onValueChanged` when the text changes.
    void SetText(std::string_view utf8);
    void SetTextWithoutNotify(std::string_view utf8);
    int characterLimit() const { return m_CharacterLimit; }
    // 0 (or less) means no limit; a text longer than the new limit is cut.
    void SetCharacterLimit(int limit);
    bool readOnly() const { return m_ReadOnly; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    ContentType contentType() const { return m_ContentType; }
    void SetContentType(ContentType type) { m_ContentType = type; }

    // What the renderer may draw: the text, or one mask character per character of it.
    std::string DisplayText() const;
    char32_t maskCharacter = U'\u2022';  // a bullet

    // Appearance, for the renderer.
    std::string placeholder;  // shown while the text is empty
    int fontSize = 14;
    glm::vec4 textColor{0.0f, 0.0f, 0.0f, 1.0f};

    // Caret and selection; the selection runs between the anchor and the caret.
    size_t caretPosition() const { return m_Caret; }
    size_t selectionAnchor() const { return m_Anchor; }
    size_t selectionStart() const { return m_Caret < m_Anchor ? m_Caret : m_Anchor; }
    size_t selectionEnd() const { return m_Caret < m_Anchor ? m_Anchor : m_Caret; }
    bool hasSelection() const { return m_Caret != m_Anchor; }
    void SetCaretPosition(size_t position);
    void SetSelection(size_t anchor, size_t caret);
    void SelectAll() { SetSelection(0, m_Chars.size()); }

    // Keyboard focus (through the world's EventSystem).
    bool isFocused() const { return m_Focused; }
    void ActivateInputField();    // interactable fields only
    void DeactivateInputField();  // ends the edit, telling `onEndEdit`

    // Editing as the keyboard does it; each returns whether the text changed.
    bool Insert(std::string_view utf8);
    bool DeleteBackward();  // Backspace
    bool DeleteForward();   // Delete
    void MoveCaret(int characters, bool extendSelection);
    void MoveCaretToStart(bool extendSelection);
    void MoveCaretToEnd(bool extendSelection);

    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;

protected:
    void OnDisable() override;

private:
    friend class EventSystem;
    void FocusGained();
    void FocusLost(bool endEdit);

    bool Accepts(char32_t character, size_t position) const;
    bool EraseSelection();
    void Changed(bool notify);
    void ClampCaret();

    std::u32string m_Chars;
    std::string m_Text;  // m_Chars as UTF-8
    int m_CharacterLimit = 0;
    bool m_ReadOnly = false;
    ContentType m_ContentType = ContentType::Standard;
    size_t m_Caret = 0;
    size_t m_Anchor = 0;
    bool m_Focused = false;
};

}  // namespace engine
