/*
 * Checks usernames, passwords and display names, each failing with a text meant for the player.
 * Usernames and passwords are limited to ASCII, so bytes can be counted as characters. Display
 * names may hold any Unicode text, so they are trimmed, counted in code points and decoded to make
 * sure something in them can be seen.
 */
#include "server/security/AccountRules.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace server {
namespace {

// Shared by the username and password checks; both messages spell out this set, so they change
// together with it.
bool IsSymbol(char c) { return c == '.' || c == ',' || c == '@' || c == '_' || c == '-'; }
bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Bytes of the form 10xxxxxx continue a code point, so counting all the others counts the code
// points.
size_t CountCodePoints(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// The code points of valid UTF-8 text (the JSON reader lets no other text through; a stray
// byte reads as U+FFFD, which is visible).
std::vector<char32_t> CodePoints(const std::string& text) {
    std::vector<char32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // A bad lead byte or a sequence cut off by the end of the text gives one U+FFFD and moves
        // on by a single byte, so the loop always advances.
        if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
            points.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte, and each following byte adds six more.
        // For C3 A9 the length is 2 and the mask 0x1F: C3 gives 3, and 3 shifted by six plus 0x29
        // is 0xE9.
        char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += static_cast<size_t>(length);
    }
    return points;
}

// Code points that draw nothing on their own: spaces, zero-width characters, direction
// marks and overrides, joiners, fillers, variation selectors and tags, and combining marks
// (which only change the character before them).
bool IsInvisible(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range k_Invisible[] = {
        {0x0000, 0x0020}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x034F, 0x034F},
        {0x061C, 0x061C}, {0x115F, 0x1160}, {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180F},
        {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x206F},
        {0x20D0, 0x20FF}, {0x2800, 0x2800}, {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},
        {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const Range& range : k_Invisible)
        if (c >= range.first && c <= range.last) return true;
    return false;
}

}  // namespace

engine::Result<void> AccountRules::CheckUsername(const std::string& username) {
    static const std::string message =
        "Usernames have 3 to 20 characters: letters, digits and the symbols . , @ _ -";
    // size() counts bytes. A multi-byte character could skew that, but the loop below refuses it
    // anyway.
    if (username.size() < 3 || username.size() > 20) return engine::Failure(message);
    for (char c : username)
        if (!IsAsciiAlnum(c) && !IsSymbol(c)) return engine::Failure(message);
    return {};
}

engine::Result<void> AccountRules::CheckPassword(const std::string& password) {
    static const std::string message =
        "Passwords have 8 to 30 characters with a lower-case letter, an upper-case letter, a digit and one of "
        ". , @ _ - (no other symbols or spaces).";
    if (password.size() < 8 || password.size() > 30) return engine::Failure(message);
    bool lower = false, upper = false, digit = false, symbol = false;
    for (char c : password) {
        // Each character sets one flag, and one that fits no class is refused at once, so a space
        // fails even when all four flags are set.
        if (c >= 'a' && c <= 'z') lower = true;
        else if (c >= 'A' && c <= 'Z') upper = true;
        else if (c >= '0' && c <= '9') digit = true;
        else if (IsSymbol(c)) symbol = true;
        else return engine::Failure(message);
    }
    if (!(lower && upper && digit && symbol)) return engine::Failure(message);
    return {};
}

engine::Result<void> AccountRules::CheckDisplayName(const std::string& name) {
    static const std::string message = "Names have 3 to 32 characters and no control characters.";
    // Only this copy is trimmed. The caller's string keeps its outer spaces, so a caller that
    // stores the name has to call Trim itself.
    std::string trimmed = Trim(name);
    size_t length = CountCodePoints(trimmed);
    if (length < 3 || length > 32) return engine::Failure(message);
    // Testing bytes is enough for these control characters, since every byte of a multi-byte UTF-8
    // sequence is 0x80 or above.
    for (unsigned char c : trimmed)
        if (c < 0x20 || c == 0x7F) return engine::Failure(message);
    auto points = CodePoints(trimmed);
    // One visible code point is enough: a letter between two zero-width spaces passes, three
    // zero-width spaces do not.
    if (std::all_of(points.begin(), points.end(), IsInvisible))
        return engine::Failure("Names need at least one visible character.");
    return {};
}

// Gives names that differ only in case the same key: "Ann" and "ANN" both become "ann". The cast
// to unsigned char is needed because tolower is undefined for negative values other than EOF.
std::string AccountRules::UsernameKey(const std::string& username) {
    std::string key = username;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string AccountRules::Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    // Text of nothing but whitespace has no first character to keep and gives an empty string. For
    // " ab " begin is 1 and end is 2, so two characters are kept.
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

}  // namespace server
