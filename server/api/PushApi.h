#pragma once

#include "server/api/ApiContext.h"
#include "server/http/Router.h"
#include "server/push/PushRegistry.h"

namespace server {

// Push messages:
//   POST /v1/push/devices           register a device (bound to the session's player, if any)
//   GET  /v1/push/messages?waitMs=N the device's messages, waiting up to N ms for the first
//   POST /v1/admin/push             operators: send to one player's devices or to all
class PushApi {
public:
    static constexpr std::int64_t k_MaxWaitMs = 30000;
    static constexpr size_t k_MaxTextLength = 4000;
    static constexpr size_t k_MaxDataEntries = 50;

    explicit PushApi(ApiContext context) : m_Context(context), m_Registry(context.storage) {}

    void Register(Router& http);

private:
    void RegisterDevice(const HttpRequest& request, HttpResponse& response);
    void WaitForMessages(const HttpRequest& request, HttpResponse& response);
    void Send(const HttpRequest& request, HttpResponse& response);

    ApiContext m_Context;
    PushRegistry m_Registry;
};

}  // namespace server
