/*
 * Reads typed fields from a JSON object and reports unusable data as a ContentError with the file
 * and the path of the field. The readers treat an explicit null like a missing key, and a fallback
 * covers only that case: a value of the wrong type still throws. Object and Objects return nested
 * readers that carry the extended path, so an error deep in a document still says where it is.
 * ReadJsonFile loads and parses a document from disk for such readers to work on.
 */
#include "engine/data/JsonFields.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

using nlohmann::json;

JsonFields::JsonFields(const json& object, std::string file, std::string path)
    : m_Object(object), m_File(std::move(file)), m_Path(std::move(path)) {
    // The empty key makes FieldPath return the object's own path, which for a top-level object is
    // empty, so the message then names just the file.
    if (!m_Object.is_object()) Fail("", "expected an object");
}

// Path "transitions[2]" and key "to" give "transitions[2].to"; if either is empty, the other
// stands alone without a dot.
std::string JsonFields::FieldPath(const std::string& key) const {
    if (m_Path.empty()) return key;
    if (key.empty()) return m_Path;
    return m_Path + "." + key;
}

// Always throws, so the code after a failed check in the readers below never runs.
void JsonFields::Fail(const std::string& field, const std::string& problem) const {
    throw ContentError(m_File, FieldPath(field), problem);
}

bool JsonFields::Has(const char* key) const { return m_Object.contains(key) && !m_Object.at(key).is_null(); }

// The required form: the readers without a fallback come through here, so an absent key fails in
// one place with one message.
const json& JsonFields::Member(const char* key) const {
    if (!Has(key)) Fail(key, "is missing");
    return m_Object.at(key);
}

const json& JsonFields::Raw(const char* key) const { return Member(key); }

std::string JsonFields::String(const char* key) const {
    const json& value = Member(key);
    if (!value.is_string()) Fail(key, "expected text");
    return value.get<std::string>();
}

std::string JsonFields::String(const char* key, const std::string& fallback) const {
    return Has(key) ? String(key) : fallback;
}

int JsonFields::Int(const char* key) const {
    const json& value = Member(key);
    // Goes by how the number is written: 3 passes, while 3.0 is parsed as a floating-point value
    // and fails.
    if (!value.is_number_integer()) Fail(key, "expected a whole number");
    // Read wide first, so that 3000000000 is seen to exceed 2147483647 instead of being cut down
    // to some other int.
    const auto wide = value.get<long long>();
    if (wide < INT32_MIN || wide > INT32_MAX) Fail(key, "is out of range");
    return static_cast<int>(wide);
}

int JsonFields::Int(const char* key, int fallback) const { return Has(key) ? Int(key) : fallback; }

namespace {
// Takes whole numbers as well as fractions. On false, `out` may already have been written, so
// callers must not use it.
bool ReadFloat(const json& value, float& out) {
    if (!value.is_number()) return false;
    const double d = value.get<double>();
    if (!std::isfinite(d)) return false;
    out = static_cast<float>(d);
    // Checked again after narrowing: 1e300 is a finite double but becomes infinite as a float.
    return std::isfinite(out);
}
}  // namespace

float JsonFields::Float(const char* key) const {
    float out = 0.0f;
    if (!ReadFloat(Member(key), out)) Fail(key, "expected a number");
    return out;
}

float JsonFields::Float(const char* key, float fallback) const { return Has(key) ? Float(key) : fallback; }

bool JsonFields::Bool(const char* key, bool fallback) const {
    if (!Has(key)) return fallback;
    const json& value = m_Object.at(key);
    // Numbers and text do not count as booleans, so 1 or "true" fails.
    if (!value.is_boolean()) Fail(key, "expected true or false");
    return value.get<bool>();
}

glm::vec3 JsonFields::Vec3(const char* key, const glm::vec3& fallback) const {
    if (!Has(key)) return fallback;
    const json& value = m_Object.at(key);
    glm::vec3 out;
    // The length must match exactly; [1, 2] fails and does not borrow its third part from the
    // fallback.
    if (!value.is_array() || value.size() != 3) Fail(key, "expected three numbers");
    for (int i = 0; i < 3; ++i)
        if (!ReadFloat(value[static_cast<size_t>(i)], out[i])) Fail(key, "expected three numbers");
    return out;
}

glm::vec4 JsonFields::Color(const char* key, const glm::vec4& fallback) const {
    if (!Has(key)) return fallback;
    const json& value = m_Object.at(key);
    if (!value.is_array() || (value.size() != 3 && value.size() != 4)) Fail(key, "expected a colour of 3 or 4 numbers");
    // Starts at one so that a missing fourth part reads as 1: [0.5, 0, 0] gives (0.5, 0, 0, 1).
    glm::vec4 out(1.0f);
    for (size_t i = 0; i < value.size(); ++i) {
        if (!ReadFloat(value[i], out[static_cast<int>(i)])) Fail(key, "expected a colour of 3 or 4 numbers");
        // Both ends are allowed; a part written on a 0 to 255 scale, such as 128, is refused and
        // not rescaled.
        if (out[static_cast<int>(i)] < 0.0f || out[static_cast<int>(i)] > 1.0f) Fail(key, "colour parts lie between 0 and 1");
    }
    return out;
}

// An absent key and an empty list both give an empty result, so a caller cannot tell them apart.
std::vector<float> JsonFields::Floats(const char* key) const {
    std::vector<float> out;
    if (!Has(key)) return out;
    const json& value = m_Object.at(key);
    if (!value.is_array()) Fail(key, "expected a list of numbers");
    for (size_t i = 0; i < value.size(); ++i) {
        float f = 0.0f;
        // The index goes into the field name, so a bad third entry of "weights" is reported as
        // "weights[2]".
        if (!ReadFloat(value[i], f)) Fail(std::string(key) + "[" + std::to_string(i) + "]", "expected a number");
        out.push_back(f);
    }
    return out;
}

std::vector<std::string> JsonFields::Strings(const char* key) const {
    std::vector<std::string> out;
    if (!Has(key)) return out;
    const json& value = m_Object.at(key);
    if (!value.is_array()) Fail(key, "expected a list of names");
    for (size_t i = 0; i < value.size(); ++i) {
        // One bad entry rejects the whole list; nothing is skipped.
        if (!value[i].is_string()) Fail(std::string(key) + "[" + std::to_string(i) + "]", "expected text");
        out.push_back(value[i].get<std::string>());
    }
    return out;
}

std::vector<JsonFields> JsonFields::Objects(const char* key, bool required) const {
    std::vector<JsonFields> out;
    if (!Has(key)) {
        // Only asks that the key be there: an empty list passes even when required.
        if (required) Fail(key, "is missing");
        return out;
    }
    const json& value = m_Object.at(key);
    if (!value.is_array()) Fail(key, "expected a list");
    for (size_t i = 0; i < value.size(); ++i) {
        std::string path = FieldPath(std::string(key) + "[" + std::to_string(i) + "]");
        // Thrown directly because `path` is already complete. Fail would put m_Path in front
        // again, turning "a.items[1]" into "a.a.items[1]".
        if (!value[i].is_object()) throw ContentError(m_File, path, "expected an object");
        out.emplace_back(value[i], m_File, path);
    }
    return out;
}

// Has no optional form, so callers test Has first when the object may be absent.
JsonFields JsonFields::Object(const char* key) const {
    const json& value = Member(key);
    if (!value.is_object()) Fail(key, "expected an object");
    return JsonFields(value, m_File, FieldPath(key));
}

json ReadJsonFile(const std::string& folder, const std::string& relativePath) {
    const std::filesystem::path full = std::filesystem::path(folder) / relativePath;
    // Binary mode hands the bytes to the parser as they are stored, without line-end translation.
    std::ifstream in(full, std::ios::binary);
    // The error's source is the relative path, as with a parse failure below; the full path
    // appears only in the text, to show where the file was looked for.
    if (!in) throw ContentError(relativePath, "", "cannot be read from " + full.string());
    std::stringstream text;
    text << in.rdbuf();
    try {
        return json::parse(text.str());
    } catch (const json::parse_error& error) {
        throw ContentError(relativePath, "", std::string("is not valid JSON (") + error.what() + ")");
    }
}

}  // namespace engine
