#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// The header fields of a request or an answer in the order they came, looked up regardless
// of letter case as HTTP wants. A short list searched in order beats a map at these sizes.
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    // The first value of the field, or null when there is none.
    const std::string* Find(std::string_view name) const;
    size_t Count(std::string_view name) const;

    // Add keeps fields of the same name (a list); Set replaces them with one.
    void Add(std::string name, std::string value);
    void Set(std::string name, std::string value);

    size_t size() const { return m_Fields.size(); }
    std::vector<Field>::const_iterator begin() const { return m_Fields.begin(); }
    std::vector<Field>::const_iterator end() const { return m_Fields.end(); }

    static bool NamesEqual(std::string_view a, std::string_view b);

private:
    std::vector<Field> m_Fields;
};

}  // namespace server
