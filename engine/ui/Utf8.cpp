/*
 * Converts between UTF-8 bytes and code points. Decode takes the sequence length from the lead
 * byte, gathers six bits from each continuation byte and keeps the result only if it is a valid
 * code point in its shortest form. Encode goes the other way by running Append over each code
 * point.
 */
#include "engine/ui/Utf8.h"

namespace engine {

std::u32string Utf8::Decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0) {  // a continuation byte or an invalid lead
            ++i;
            continue;
        }
        // Stopping when the lead announces more bytes than remain keeps the loop below inside the
        // text.
        if (i + length > text.size()) break;
        // The mask keeps the lead's payload bits: for length 3 it is 0x0F, so E2 80 A2 starts at 2
        // and ends as 0x2022.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length. C0 80 decodes to 0,
        // which is below 0x80, and is dropped as overlong.
        static constexpr char32_t k_Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid) {
            // Only the lead is skipped, since the byte that broke the sequence may itself start a
            // character.
            ++i;  // resynchronise on the next byte
            continue;
        }
        if (code >= k_Smallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) out.push_back(code);
        i += length;
    }
    return out;
}

void Utf8::Append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Utf8::Encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t code : codePoints) Append(out, code);
    return out;
}

}  // namespace engine
