/*
 * Saves and loads a signed-in player's key-value items, with optional version checks against lost
 * updates. Save checks every key, value and expected version before it hands all writes to the
 * storage in one call, so a bad request changes nothing. When the storage reports a version
 * conflict, SendConflict reads the current versions back for the answer. Values are kept as JSON
 * text: Save serialises them once and Load pastes that text into its answer without parsing it.
 */
#include "server/api/CloudSaveApi.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "protocol/Fields.h"
#include "protocol/Routes.h"
#include "server/api/HttpJson.h"

namespace server {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

void CloudSaveApi::Register(Router& http) {
    http.Put(routes::k_CloudSaveItems, HttpJson::Guard([this](const auto& q, auto& r) { Save(q, r); }));
    http.Get(routes::k_CloudSaveItems, HttpJson::Guard([this](const auto& q, auto& r) { Load(q, r); }));
}

// Save and Load share this check, so a key that can be saved can also be loaded. The ranges are
// plain ASCII, so the length in bytes is also the length in characters.
void CloudSaveApi::CheckKey(const std::string& key) const {
    const auto& limits = m_Context.config.limits;
    bool fine = !key.empty() && key.size() <= limits.maxKeyLength &&
                std::all_of(key.begin(), key.end(), [](char c) {
                    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
                });
    if (!fine) {
        throw ApiError(400, "invalid_key",
                       "Keys have 1 to " + std::to_string(limits.maxKeyLength) +
                           " characters: letters, digits and . _ -");
    }
}

// A missing or null field gives an empty map, which makes each write of the request unconditional.
// The keys are not checked here; Save does that by matching them with the items.
std::map<std::string, std::int64_t> CloudSaveApi::ReadExpectedVersions(const nlohmann::ordered_json& body) const {
    std::map<std::string, std::int64_t> expected;
    auto found = body.find(fields::k_ExpectedVersions);
    if (found == body.end() || found->is_null()) return expected;
    if (!found->is_object())
        throw ApiError(400, "invalid_request", "The field \"expectedVersions\" must be an object of versions.");
    for (const auto& [key, version] : found->items()) {
        // A number written as 1.0 is refused because it parses as floating point. One too large
        // for int64 but not for uint64 turns negative in the conversion and is refused by the
        // second test.
        if (!version.is_number_integer() || version.get<std::int64_t>() < 0)
            throw ApiError(400, "invalid_request",
                           "The expected version of \"" + key + "\" must be a whole number, 0 or more.");
        expected[key] = version.get<std::int64_t>();
    }
    return expected;
}

// Answers 409 with the keys whose stored version differs from the expected one. With {a: 3, b: 0}
// expected, a stored at version 5 and b not stored, the answer names only a, with version 5. The
// versions are read after the failed save, so a write in between can change what is listed.
void CloudSaveApi::SendConflict(HttpResponse& response, const std::string& playerId,
                                const std::map<std::string, std::int64_t>& expected) {
    std::vector<std::string> keys;
    for (const auto& [key, version] : expected) keys.push_back(key);
    std::map<std::string, std::int64_t> current;
    for (const auto& key : keys) current[key] = 0;  // nothing stored
    // The keys asked for are those of the expected map, which is what lets the loop below use
    // expected.at without a check.
    for (const auto& item : m_Context.storage.LoadCloudItems(playerId, keys)) current[item.key] = item.version;
    Json items = Json::object();
    for (const auto& [key, version] : current)
        if (version != expected.at(key)) items[key] = Json{{fields::k_Version, version}};
    HttpJson::Send(response, 409,
                   Json{{fields::k_Code, "version_conflict"},
                        {fields::k_Message, "This save was changed elsewhere since it was loaded. Load it again."},
                        {fields::k_Items, items}});
}

void CloudSaveApi::Save(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    const auto& limits = m_Context.config.limits;
    auto body = HttpJson::ParseOrderedObject(request);  // keeps the member order of stored objects
    auto items = body.find(fields::k_Items);
    if (items == body.end() || !items->is_object() || items->empty())
        throw ApiError(400, "invalid_request", "The field \"items\" must be an object with at least one key.");
    if (items->size() > limits.maxKeysPerRequest)
        throw ApiError(400, "too_many_keys",
                       "At most " + std::to_string(limits.maxKeysPerRequest) + " keys can be saved at once.");
    const auto expected = ReadExpectedVersions(body);
    std::vector<CloudWrite> writes;
    for (const auto& [key, value] : items->items()) {
        CheckKey(key);
        // Compact text that keeps non-ASCII characters as they are. The strict handler throws on
        // invalid UTF-8 instead of altering the player's data. The size limit applies to this
        // text, not to the bytes sent: { "a" : 1 } counts as the 7 bytes of {"a":1}.
        std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
        if (text.size() > limits.maxValueBytes)
            throw ApiError(413, "value_too_large",
                           "The value of \"" + key + "\" is larger than " + std::to_string(limits.maxValueBytes) +
                               " bytes.");
        // A key without an expected version carries nullopt, which is not the same as 0:
        // SendConflict treats 0 as nothing stored.
        auto version = expected.find(key);
        writes.push_back(CloudWrite{key, std::move(text),
                                    version == expected.end() ? std::nullopt : std::optional(version->second)});
    }
    // A version for a key that is not being written could not be enforced by any write, so the
    // request is refused instead of dropping the condition.
    for (const auto& [key, version] : expected)
        if (!items->contains(key))
            throw ApiError(400, "invalid_request", "\"expectedVersions\" names \"" + key + "\", which is not saved.");
    auto saved = m_Context.storage.SaveCloudItems(caller.playerId, writes, m_Context.Now(), limits.maxItemsPerPlayer);
    if (!saved && saved.error() == Storage::k_VersionConflict) return SendConflict(response, caller.playerId, expected);
    // Whatever error is not a version conflict is answered as too many items, so a new storage
    // error needs its own branch above this one.
    if (!saved)
        throw ApiError(422, "too_many_items",
                       "A player can keep at most " + std::to_string(limits.maxItemsPerPlayer) + " items.");
    Json answer = Json::object();
    for (const auto& item : saved.value())
        answer[item.key] = Json{{fields::k_Version, item.version}, {fields::k_Modified, HttpJson::FormatTime(item.modifiedAt)}};
    HttpJson::Send(response, 200, Json{{fields::k_Items, answer}});
}

void CloudSaveApi::Load(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    const auto& limits = m_Context.config.limits;
    size_t count = request.QueryCount(fields::k_Keys);
    if (count == 0) throw ApiError(400, "invalid_request", "Name at least one key: ?keys=name");
    // The limit counts the parameters as sent, before repeats are dropped: keys=a&keys=b&keys=a
    // counts as 3 but asks the storage for a and b.
    if (count > limits.maxKeysPerRequest)
        throw ApiError(400, "too_many_keys",
                       "At most " + std::to_string(limits.maxKeysPerRequest) + " keys can be loaded at once.");
    std::vector<std::string> keys;
    for (size_t i = 0; i < count; ++i) {
        std::string key = request.Query(fields::k_Keys, i);
        CheckKey(key);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    // Built as text so that each value goes out exactly as it was stored.
    auto name = [](const char* field) { return Json(field).dump() + ":"; };
    std::string out = "{" + name(fields::k_Items) + "{";
    bool first = true;
    for (const auto& item : m_Context.storage.LoadCloudItems(caller.playerId, keys)) {
        if (!first) out += ',';
        first = false;
        out += Json(item.key).dump();
        out += ":{" + name(fields::k_Value);
        // The stored text goes in raw, so it has to be valid JSON by itself. Parsing it into Json
        // would sort the members of its objects.
        out += item.valueJson;
        out += "," + name(fields::k_Version) + std::to_string(item.version);
        out += "," + name(fields::k_Modified) + Json(HttpJson::FormatTime(item.modifiedAt)).dump() + "}";
    }
    out += "}}";
    response.status = 200;
    response.SetContent(out, "application/json");
}

}  // namespace server
