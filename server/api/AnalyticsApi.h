#pragma once

#include "server/analytics/AnalyticsGate.h"
#include "server/analytics/AnalyticsRetention.h"
#include "server/api/ApiContext.h"
#include "server/api/Authenticator.h"
#include "server/http/Router.h"

namespace server {

// Event ingestion, in batches:
//   POST /v1/analytics/events  {events: [{name, params?, time?}, ...]} -> 202 {accepted}
// `time` is the device's clock in milliseconds since the epoch. A session token is
// optional: events sent before sign-in, or with a session that has ended, have no player.
// Batches are bounded in size and events in rate (AnalyticsGate); the table in age and
// size (AnalyticsRetention).
class AnalyticsApi {
public:
    explicit AnalyticsApi(ApiContext context);

    void Register(Router& http);

private:
    void Ingest(const HttpRequest& request, HttpResponse& response);

    ApiContext m_Context;
    Authenticator m_Auth;
    AnalyticsGate m_Gate;
    AnalyticsRetention m_Retention;
};

}  // namespace server
