#pragma once

#include <stdexcept>
#include <string>

namespace game::content {

// Broken authored data: the message names the file and the field, such as
// "themes/Day/theme.json: zones[1].segments: a zone needs at least one segment template".
class ContentError : public std::runtime_error {
public:
    ContentError(const std::string& file, const std::string& field, const std::string& problem)
        : std::runtime_error(file + ": " + (field.empty() ? std::string() : field + ": ") + problem),
          m_File(file), m_Field(field) {}

    const std::string& file() const { return m_File; }
    const std::string& field() const { return m_Field; }

private:
    std::string m_File;
    std::string m_Field;
};

}  // namespace game::content
