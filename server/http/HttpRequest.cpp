/*
 * Splits a request target into path and decoded query parameters, and looks up headers and
 * parameters by name. SetTarget fills the fields that the query lookups then read.
 */
#include "server/http/HttpRequest.h"

#include <algorithm>

namespace server {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
    const std::string* value = headers.Find(name);
    return value ? *value : std::string();
}

std::string HttpRequest::Query(std::string_view key, size_t index) const {
    // The index goes down only on a matching key. For a=1&b=2&a=3, index 1 skips the first a and
    // returns "3".
    for (const auto& [k, v] : query)
        if (k == key && index-- == 0) return v;
    return {};
}

size_t HttpRequest::QueryCount(std::string_view key) const {
    return static_cast<size_t>(std::count_if(query.begin(), query.end(), [&](const auto& p) { return p.first == key; }));
}

void HttpRequest::SetTarget(std::string_view requestTarget) {
    target = requestTarget;
    query.clear();
    size_t mark = requestTarget.find('?');
    // Without a "?" the mark is npos, and substr then takes the whole target.
    path = requestTarget.substr(0, mark);
    if (mark == std::string_view::npos) return;
    std::string_view rest = requestTarget.substr(mark + 1);
    while (!rest.empty()) {
        size_t end = rest.find('&');
        std::string_view pair = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Skips the empty piece in "a=1&&b=2".
        if (pair.empty()) continue;
        size_t equals = pair.find('=');
        std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        // Decoding comes after the split, so an escaped "&" or "=" stays inside its value. "a=b=c"
        // gives the value "b=c", and "flag" gives an empty one.
        query.emplace_back(Decode(pair.substr(0, equals), true), Decode(value, true));
    }
}

std::string HttpRequest::Decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must be there: "%41" becomes 4 * 16 + 1 = 65, "A", while a final "%4" is
        // copied. Decoded characters are not looked at again, so "%2541" becomes "%41".
        if (c == '%' && i + 2 < text.size()) {
            int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += plusIsSpace && c == '+' ? ' ' : c;
    }
    return out;
}

}  // namespace server
