#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// Authored data that cannot be used: a malformed file, a missing field, a reference to
// something that does not exist. The message names the file and the field, so that a
// loader can log it and go on without the broken asset.
class ContentError : public std::runtime_error {
public:
    ContentError(std::string source, std::string field, const std::string& problem)
        : std::runtime_error(source + ": " + (field.empty() ? "" : field + ": ") + problem),
          m_Source(std::move(source)),
          m_Field(std::move(field)) {}

    const std::string& source() const { return m_Source; }  // file name or label
    const std::string& field() const { return m_Field; }    // e.g. "transitions[2].to"

private:
    std::string m_Source;
    std::string m_Field;
};

}  // namespace engine
