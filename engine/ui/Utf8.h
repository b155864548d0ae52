#pragma once

#include <string>
#include <string_view>

namespace engine {

// UTF-8 text as the text fields need it: edited as code points, stored and shown as UTF-8.
class Utf8 {
public:
    // Malformed sequences (stray continuation bytes, overlong forms, surrogates, cut-off
    // sequences) are dropped rather than passed on.
    static std::u32string Decode(std::string_view text);
    static std::string Encode(std::u32string_view codePoints);
    static void Append(std::string& out, char32_t codePoint);
};

}  // namespace engine
