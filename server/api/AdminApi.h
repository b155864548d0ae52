#pragma once

#include "server/api/ApiContext.h"
#include "server/http/Router.h"

namespace server {

class LeaderboardApi;
class RemoteDocumentApi;

// The operators' API, behind the configured admin token ("Authorization: Bearer ..."):
//   POST /v1/admin/leaderboards/{board}/reset  archive the live ranking and empty it now
//   PUT  /v1/admin/permissionData              replace the remote permission document
//   GET  /v1/admin/stats                       counts of what the service holds
// Without a configured token the whole API answers 403.
class AdminApi {
public:
    AdminApi(ApiContext context, LeaderboardApi& leaderboards, RemoteDocumentApi& remoteDocument)
        : m_Context(context), m_Leaderboards(leaderboards), m_RemoteDocument(remoteDocument) {}

    void Register(Router& http);

private:
    void RequireAdmin(const HttpRequest& request) const;
    void ResetBoard(const HttpRequest& request, HttpResponse& response);
    void ReplaceDocument(const HttpRequest& request, HttpResponse& response);
    void Stats(const HttpRequest& request, HttpResponse& response);

    ApiContext m_Context;
    LeaderboardApi& m_Leaderboards;
    RemoteDocumentApi& m_RemoteDocument;
};

}  // namespace server
