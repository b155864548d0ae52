#pragma once

#include <httplib.h>

#include "server/api/ApiContext.h"

namespace server {

class LeaderboardApi;

// The operators' API, behind the configured admin token ("Authorization: Bearer ..."):
//   POST /v1/admin/leaderboards/{board}/reset  archive the live ranking and empty it now
//   PUT  /v1/admin/permissionData              replace the remote permission document
//   GET  /v1/admin/stats                       counts of what the service holds
// Without a configured token the whole API answers 403.
class AdminApi {
public:
    AdminApi(ApiContext context, LeaderboardApi& leaderboards) : m_Context(context), m_Leaderboards(leaderboards) {}

    void Register(httplib::Server& http);

private:
    void RequireAdmin(const httplib::Request& request) const;
    void ResetBoard(const httplib::Request& request, httplib::Response& response);
    void ReplaceDocument(const httplib::Request& request, httplib::Response& response);
    void Stats(const httplib::Request& request, httplib::Response& response);

    ApiContext m_Context;
    LeaderboardApi& m_Leaderboards;
};

}  // namespace server
