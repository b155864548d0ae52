#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/data/ContentError.h"

namespace engine {

// Reads the members of one JSON object of a data file (content, animator graphs), and reports
// every mistake as a ContentError with the file and the dotted path of the field
// ("zones[1].length").
class JsonFields {
public:
    JsonFields(const nlohmann::json& object, std::string file, std::string path = {});

    bool Has(const char* key) const;

    std::string String(const char* key) const;
    std::string String(const char* key, const std::string& fallback) const;
    int Int(const char* key) const;
    int Int(const char* key, int fallback) const;
    float Float(const char* key) const;
    float Float(const char* key, float fallback) const;
    bool Bool(const char* key, bool fallback) const;
    glm::vec3 Vec3(const char* key, const glm::vec3& fallback) const;
    glm::vec4 Color(const char* key, const glm::vec4& fallback) const;
    std::vector<float> Floats(const char* key) const;
    std::vector<std::string> Strings(const char* key) const;

    // An array member (empty when absent unless `required`), each entry handed out as fields.
    std::vector<JsonFields> Objects(const char* key, bool required = false) const;
    JsonFields Object(const char* key) const;
    const nlohmann::json& Raw(const char* key) const;

    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const;
    std::string FieldPath(const std::string& key) const;
    const std::string& file() const { return m_File; }

private:
    const nlohmann::json& Member(const char* key) const;

    const nlohmann::json& m_Object;
    std::string m_File;
    std::string m_Path;
};

// Reads a content file into JSON; a missing file or a syntax error names the file.
nlohmann::json ReadJsonFile(const std::string& folder, const std::string& relativePath);

}  // namespace engine
