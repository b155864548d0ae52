/*
 * Edits text as a sequence of code points, with a caret and a selection anchor as indices into it.
 * m_Chars is what gets edited, and Changed rebuilds the UTF-8 copy m_Text from it, so each edit
 * has to end there. Both indices must stay within 0 and the number of characters. Typed text
 * passes through Accepts, while text set by code does not. The EventSystem owns the focus: it
 * delivers the keys and calls FocusGained and FocusLost, and the field only asks it for changes.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {

bool IsAsciiLetterOrDigit(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'); }

}  // namespace

void InputField::SetText(std::string_view utf8) {
    std::string before = m_Text;
    SetTextWithoutNotify(utf8);
    // The comparison comes after the cut to the limit: with limit 3 and text "abc", setting
    // "abcdef" notifies nobody.
    if (m_Text != before) onValueChanged.Invoke(m_Text);
}

void InputField::SetTextWithoutNotify(std::string_view utf8) {
    // The content type is not checked here, so code can set characters that typing would refuse.
    m_Chars = Utf8::Decode(utf8);
    if (m_CharacterLimit > 0 && m_Chars.size() > static_cast<size_t>(m_CharacterLimit)) m_Chars.resize(m_CharacterLimit);
    Changed(false);
    ClampCaret();
}

void InputField::SetCharacterLimit(int limit) {
    // Zero or a negative limit means no limit.
    m_CharacterLimit = std::max(limit, 0);
    if (m_CharacterLimit > 0 && m_Chars.size() > static_cast<size_t>(m_CharacterLimit)) {
        m_Chars.resize(m_CharacterLimit);
        // The caret is brought back into range before listeners run, since they may read or edit
        // the field.
        ClampCaret();
        Changed(true);
    }
}

std::string InputField::DisplayText() const {
    if (m_ContentType != ContentType::Password) return m_Text;
    std::string masked;
    // One mask per code point, not per byte, keeps caret positions valid in the masked text.
    for (size_t i = 0; i < m_Chars.size(); ++i) Utf8::Append(masked, maskCharacter);
    return masked;
}

void InputField::SetCaretPosition(size_t position) { SetSelection(position, position); }

void InputField::SetSelection(size_t anchor, size_t caret) {
    m_Anchor = std::min(anchor, m_Chars.size());
    m_Caret = std::min(caret, m_Chars.size());
}

void InputField::ActivateInputField() {
    if (World::HasCurrent()) World::Current().System<EventSystem>().SetFocus(this);
}

void InputField::DeactivateInputField() {
    // Without the focus check, this would end the edit of whichever other field is focused.
    if (!m_Focused || !World::HasCurrent()) return;
    if (auto* events = World::Current().FindSystem<EventSystem>()) events->ClearFocus();
}

// Inserts what is accepted, character by character, and notifies once at the end. With limit 5,
// text "abcde" and "bc" selected, typing "xyz" first erases to "ade", then gives "axde" and
// "axyde"; z no longer fits.
bool InputField::Insert(std::string_view utf8) {
    if (m_ReadOnly) return false;
    std::u32string typed = Utf8::Decode(utf8);
    bool changed = false;
    bool selectionErased = false;
    for (char32_t c : typed) {
        // The selection goes only once something will replace it.
        size_t position = hasSelection() ? selectionStart() : m_Caret;
        // A refused character is skipped and the rest are still tried.
        if (!Accepts(c, position)) continue;
        // Erasing comes before the limit check, so a selection in a full field can be replaced.
        if (!selectionErased && hasSelection()) {
            EraseSelection();
            selectionErased = changed = true;
        }
        if (m_CharacterLimit > 0 && m_Chars.size() >= static_cast<size_t>(m_CharacterLimit)) break;
        m_Chars.insert(m_Chars.begin() + m_Caret, c);
        m_Anchor = ++m_Caret;
        changed = true;
    }
    if (changed) Changed(true);
    return changed;
}

bool InputField::DeleteBackward() {
    if (m_ReadOnly) return false;
    // With a selection, only the selection goes; the character before the caret stays.
    if (!EraseSelection()) {
        if (m_Caret == 0) return false;
        m_Chars.erase(m_Caret - 1, 1);
        m_Anchor = --m_Caret;
    }
    Changed(true);
    return true;
}

bool InputField::DeleteForward() {
    if (m_ReadOnly) return false;
    if (!EraseSelection()) {
        if (m_Caret >= m_Chars.size()) return false;
        // The caret stays put, as the following text moves up to it.
        m_Chars.erase(m_Caret, 1);
    }
    Changed(true);
    return true;
}

void InputField::MoveCaret(int characters, bool extendSelection) {
    if (!extendSelection && hasSelection()) {
        // Without shift an arrow collapses the selection onto the side it points to.
        SetCaretPosition(characters < 0 ? selectionStart() : selectionEnd());
        return;
    }
    // Signed arithmetic lets a step left from 0 reach -1 and be clamped, where size_t would wrap
    // round.
    long target = static_cast<long>(m_Caret) + characters;
    m_Caret = static_cast<size_t>(std::clamp<long>(target, 0, static_cast<long>(m_Chars.size())));
    if (!extendSelection) m_Anchor = m_Caret;
}

void InputField::MoveCaretToStart(bool extendSelection) {
    m_Caret = 0;
    if (!extendSelection) m_Anchor = m_Caret;
}

void InputField::MoveCaretToEnd(bool extendSelection) {
    m_Caret = m_Chars.size();
    if (!extendSelection) m_Anchor = m_Caret;
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // DropFocus gives up the focus without invoking onEndEdit.
    if (m_Focused && World::HasCurrent())
        if (auto* events = World::Current().FindSystem<EventSystem>()) events->DropFocus(*this);
}

void InputField::FocusGained() {
    m_Focused = true;
    MoveCaretToEnd(false);
}

void InputField::FocusLost(bool endEdit) {
    // The flag and the selection are settled before listeners run.
    m_Focused = false;
    m_Anchor = m_Caret;
    if (endEdit) onEndEdit.Invoke(m_Text);
}

// `position` is where the character would land, which is the start of the selection if there is
// one.
bool InputField::Accepts(char32_t c, size_t position) const {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) return false;  // controls, line breaks
    switch (m_ContentType) {
        case ContentType::Standard:
        case ContentType::Password: return true;
        case ContentType::IntegerNumber: {
            // A minus that the selection is about to replace does not count.
            bool leadingMinus = !m_Chars.empty() && m_Chars[0] == U'-' && !(hasSelection() && selectionStart() == 0);
            if (c == U'-') return position == 0 && !leadingMinus;
            // In "-5" a digit at position 0 is refused, as it would give "7-5"; after the minus it
            // is accepted.
            return c >= U'0' && c <= U'9' && !(position == 0 && leadingMinus);
        }
        // Only single characters are checked, not the form of the address, so an unfinished "a@"
        // can be typed.
        case ContentType::EmailAddress: {
            if (c == U'@') {
                // One '@' at most; one inside the selection about to be replaced does not count.
                for (size_t i = 0; i < m_Chars.size(); ++i)
                    if (m_Chars[i] == U'@' && !(i >= selectionStart() && i < selectionEnd())) return false;
                return true;
            }
            static constexpr std::u32string_view k_Symbols = U"!#$%&'*+-/=?^_`{|}~.";
            return IsAsciiLetterOrDigit(c) || k_Symbols.find(c) != std::u32string_view::npos;
        }
    }
    return false;
}

// Returns whether anything was removed. It leaves m_Text as it was, so the caller must call
// Changed.
bool InputField::EraseSelection() {
    if (!hasSelection()) return false;
    size_t start = selectionStart();
    m_Chars.erase(start, selectionEnd() - start);
    m_Caret = m_Anchor = start;
    return true;
}

void InputField::Changed(bool notify) {
    // Rebuilt before the event, so that listeners receive the new text.
    m_Text = Utf8::Encode(m_Chars);
    if (notify) onValueChanged.Invoke(m_Text);
}

void InputField::ClampCaret() {
    m_Caret = std::min(m_Caret, m_Chars.size());
    m_Anchor = std::min(m_Anchor, m_Chars.size());
}

}  // namespace engine
