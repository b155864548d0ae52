#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "server/api/ApiContext.h"
#include "server/api/Authenticator.h"
#include "server/http/Router.h"

namespace server {

// The signed-in player's own key-value items:
//   PUT /v1/cloudsave/items               {items: {key: value, ...}, expectedVersions?: {key: version}}
//                                         -> {items: {key: {version, modified}}}
//                                         or 409 {code, message, items: {key: {version}}} when a key's
//                                         stored version is not the expected one (nothing is written)
//   GET /v1/cloudsave/items?keys=a&keys=b -> {items: {key: {value, version, modified}}}
// Values are any JSON value, kept as sent. Keys that hold nothing are left out of the answer.
class CloudSaveApi {
public:
    explicit CloudSaveApi(ApiContext context) : m_Context(context), m_Auth(context) {}

    void Register(Router& http);

private:
    void Save(const HttpRequest& request, HttpResponse& response);
    void Load(const HttpRequest& request, HttpResponse& response);
    void CheckKey(const std::string& key) const;
    std::map<std::string, std::int64_t> ReadExpectedVersions(const nlohmann::ordered_json& body) const;
    void SendConflict(HttpResponse& response, const std::string& playerId,
                      const std::map<std::string, std::int64_t>& expected);

    ApiContext m_Context;
    Authenticator m_Auth;
};

}  // namespace server
