#pragma once

#include "server/api/ApiContext.h"
#include "server/api/Authenticator.h"
#include "server/http/Router.h"

namespace server {

// The signed-in player's own key-value items:
//   PUT /v1/cloudsave/items               {items: {key: value, ...}} -> {items: {key: {version, modified}}}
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

    ApiContext m_Context;
    Authenticator m_Auth;
};

}  // namespace server
