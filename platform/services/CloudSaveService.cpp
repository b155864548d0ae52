#include "platform/services/CloudSaveService.h"

#include "platform/services/ServiceExceptions.h"
#include "platform/services/ServiceErrors.h"

namespace platform {

using Json = nlohmann::json;

CloudSaveService& CloudSaveService::Instance() {
    static CloudSaveService service(PlatformServices::Instance());
    return service;
}

engine::Task<std::map<std::string, std::int64_t>> CloudSaveService::SaveAsync(std::map<std::string, Json> data) {
    Json items = Json::object();
    for (auto& [key, value] : data) items[key] = std::move(value);
    HttpRequest request{"PUT", "/v1/cloudsave/items", Json{{"items", items}}.dump()};
    HttpResponse response = co_await m_Services.Send(std::move(request), true);
    Json answer = ReadServiceAnswer(ServiceArea::CloudSave, response);
    std::map<std::string, std::int64_t> versions;
    try {
        for (const auto& [key, item] : answer.at("items").items()) versions[key] = item.at("version").get<std::int64_t>();
    } catch (const Json::exception&) {
        throw CloudSaveException(response.status, "The game server sent an unreadable answer.");
    }
    co_return versions;
}

engine::Task<std::map<std::string, CloudItem>> CloudSaveService::LoadAsync(std::set<std::string> keys) {
    std::map<std::string, CloudItem> found;
    if (keys.empty()) co_return found;
    std::string target = "/v1/cloudsave/items";
    char separator = '?';
    for (const auto& key : keys) {
        target += separator;
        target += "keys=" + HttpClient::Encode(key);
        separator = '&';
    }
    HttpResponse response = co_await m_Services.Send(HttpRequest{"GET", target}, true);
    Json answer = ReadServiceAnswer(ServiceArea::CloudSave, response);
    try {
        for (auto& [key, item] : answer.at("items").items()) {
            found[key] = CloudItem{key, item.at("value"), item.at("version").get<std::int64_t>(),
                                   item.value("modified", std::string())};
        }
    } catch (const Json::exception&) {
        throw CloudSaveException(response.status, "The game server sent an unreadable answer.");
    }
    co_return found;
}

}  // namespace platform
