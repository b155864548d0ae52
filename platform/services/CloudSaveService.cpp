#include "platform/services/CloudSaveService.h"

#include "platform/services/ServiceExceptions.h"
#include "platform/services/ServiceErrors.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"

namespace platform {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

engine::Task<std::map<std::string, std::int64_t>> CloudSaveService::SaveAsync(std::map<std::string, Json> data) {
    Json items = Json::object();
    for (auto& [key, value] : data) items[key] = std::move(value);
    HttpRequest request{"PUT", routes::k_CloudSaveItems, Json{{fields::k_Items, items}}.dump()};
    HttpResponse response = co_await m_Services.Send(std::move(request), true);
    Json answer = ReadServiceAnswer(ServiceArea::CloudSave, response);
    std::map<std::string, std::int64_t> versions;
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
    if (keys.empty()) co_return found;
    std::string target = routes::k_CloudSaveItems;
    char separator = '?';
    for (const auto& key : keys) {
        target += separator;
        target += std::string(fields::k_Keys) + "=" + HttpClient::Encode(key);
        separator = '&';
    }
    HttpResponse response = co_await m_Services.Send(HttpRequest{"GET", target}, true);
    Json answer = ReadServiceAnswer(ServiceArea::CloudSave, response);
    try {
        for (auto& [key, item] : answer.at(fields::k_Items).items()) {
            found[key] = CloudItem{key, item.at(fields::k_Value), item.at(fields::k_Version).get<std::int64_t>(),
                                   item.value(fields::k_Modified, std::string())};
        }
    } catch (const Json::exception&) {
        throw CloudSaveException(response.status, "The game server sent an unreadable answer.");
    }
    co_return found;
}

}  // namespace platform
