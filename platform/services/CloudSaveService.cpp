/*
 * Saves and loads the player's key-value items at the game server, several keys per request. Both
 * operations send with the session token, let ReadServiceAnswer report refusals, and then turn the
 * answer's items into a map by key. A conditional save adds the versions the caller last read; a
 * 409 to such a save becomes a conflict exception carrying the versions now stored.
 */
#include "platform/services/CloudSaveService.h"

#include "platform/services/ServiceExceptions.h"
#include "platform/services/ServiceErrors.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"

namespace platform {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

namespace {

// The details are optional: parsing runs without exceptions, and a body that is no JSON object
// still gives a conflict, with the default message and no versions. Items are checked one by one,
// so a version of 7 is taken while "7" in quotes is skipped.
[[noreturn]] void ThrowConflict(const HttpResponse& response) {
    std::map<std::string, std::int64_t> current;
    std::string message = "This save was changed on another device.";
    Json body = Json::parse(response.body, nullptr, false);
    if (body.is_object()) {
        if (auto text = body.find(fields::k_Message); text != body.end() && text->is_string())
            message = text->get<std::string>();
        if (auto items = body.find(fields::k_Items); items != body.end() && items->is_object())
            for (const auto& [key, item] : items->items())
                if (item.is_object() && item.contains(fields::k_Version) && item[fields::k_Version].is_number_integer())
                    current[key] = item[fields::k_Version].get<std::int64_t>();
    }
    throw CloudSaveConflictException(message, std::move(current));
}

}  // namespace

engine::Task<std::map<std::string, std::int64_t>> CloudSaveService::SaveAsync(
    std::map<std::string, Json> data, std::map<std::string, std::int64_t> expectedVersions) {
    Json items = Json::object();
    for (auto& [key, value] : data) items[key] = std::move(value);
    Json body{{fields::k_Items, items}};
    // Without expected versions the field is left out altogether, which makes the save
    // unconditional.
    if (!expectedVersions.empty()) body[fields::k_ExpectedVersions] = expectedVersions;
    HttpRequest request{"PUT", routes::k_CloudSaveItems, body.dump()};
    HttpResponse response = co_await m_Services.Send(std::move(request), true);
    // Only a conditional save can lose to another device; a 409 to any other save is left to the
    // general error handling.
    if (response.status == 409 && !expectedVersions.empty()) ThrowConflict(response);
    Json answer = ReadServiceAnswer(ServiceArea::CloudSave, response);
    std::map<std::string, std::int64_t> versions;
    // The server has already accepted the save at this point, so this error does not mean that
    // nothing was written.
    try {
        for (const auto& [key, item] : answer.at(fields::k_Items).items())
            versions[key] = item.at(fields::k_Version).get<std::int64_t>();
    } catch (const Json::exception&) {
        throw CloudSaveException(response.status, "The game server sent an unreadable answer.");
    }
    co_return versions;
}

engine::Task<std::map<std::string, CloudItem>> CloudSaveService::LoadAsync(std::set<std::string> keys) {
    std::map<std::string, CloudItem> found;
    // No keys means no request, so this succeeds even when signed out or offline.
    if (keys.empty()) co_return found;
    std::string target = routes::k_CloudSaveItems;
    char separator = '?';
    // The parameter is repeated for each key: keys a and b give ?K=a&K=b, where K is
    // fields::k_Keys. Encoding keeps an & or = inside a key from splitting the query.
    for (const auto& key : keys) {
        target += separator;
        target += std::string(fields::k_Keys) + "=" + HttpClient::Encode(key);
        separator = '&';
    }
    HttpResponse response = co_await m_Services.Send(HttpRequest{"GET", target}, true);
    Json answer = ReadServiceAnswer(ServiceArea::CloudSave, response);
    try {
        for (auto& [key, item] : answer.at(fields::k_Items).items()) {
            // Value and version are required, and one item without them fails the whole load; a
            // missing modification time just stays empty.
            found[key] = CloudItem{key, item.at(fields::k_Value), item.at(fields::k_Version).get<std::int64_t>(),
                                   item.value(fields::k_Modified, std::string())};
        }
    } catch (const Json::exception&) {
        throw CloudSaveException(response.status, "The game server sent an unreadable answer.");
    }
    co_return found;
}

}  // namespace platform
