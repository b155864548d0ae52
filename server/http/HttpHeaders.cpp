/*
 * Keeps header fields in a plain list and finds them by a linear search that ignores ASCII letter
 * case.
 */
#include "server/http/HttpHeaders.h"

#include <algorithm>

namespace server {

bool HttpHeaders::NamesEqual(std::string_view a, std::string_view b) {
    // Letters outside A to Z compare as they are, whatever the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes must be compared first: std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

const std::string* HttpHeaders::Find(std::string_view name) const {
    for (const auto& [key, value] : m_Fields)
        if (NamesEqual(key, name)) return &value;
    return nullptr;
}

size_t HttpHeaders::Count(std::string_view name) const {
    return static_cast<size_t>(
        std::count_if(m_Fields.begin(), m_Fields.end(), [&](const Field& f) { return NamesEqual(f.first, name); }));
}

void HttpHeaders::Add(std::string name, std::string value) { m_Fields.emplace_back(std::move(name), std::move(value)); }

void HttpHeaders::Set(std::string name, std::string value) {
    // Other fields keep their order; the new one goes to the end.
    std::erase_if(m_Fields, [&](const Field& f) { return NamesEqual(f.first, name); });
    m_Fields.emplace_back(std::move(name), std::move(value));
}

}  // namespace server
