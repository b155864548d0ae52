/*
 * Lets operators reset a leaderboard, replace the remote permission document and read totals. Each
 * handler calls RequireAdmin before it looks at anything else, then changes storage, and then
 * tells the API object that serves the same data to players, so that this process doesn't go on
 * answering from what it held before.
 */
#include "server/api/AdminApi.h"

#include "engine/log/Log.h"
#include "server/api/Authenticator.h"
#include "server/api/HttpJson.h"
#include "server/api/LeaderboardApi.h"
#include "server/api/RemoteDocumentApi.h"
#include "server/security/SessionTokens.h"

namespace server {

using Json = nlohmann::json;

void AdminApi::Register(Router& http) {
    http.Post(R"(/v1/admin/leaderboards/([^/]+)/reset)",
              HttpJson::Guard([this](const auto& q, auto& r) { ResetBoard(q, r); }));
    http.Put("/v1/admin/permissionData", HttpJson::Guard([this](const auto& q, auto& r) { ReplaceDocument(q, r); }));
    http.Get("/v1/admin/stats", HttpJson::Guard([this](const auto& q, auto& r) { Stats(q, r); }));
}

void AdminApi::RequireAdmin(const HttpRequest& request) const { Authenticator(m_Context).RequireAdmin(request); }

void AdminApi::ResetBoard(const HttpRequest& request, HttpResponse& response) {
    RequireAdmin(request);
    std::string id = request.pathParams[0];
    const BoardConfig* board = m_Context.config.FindBoard(id);
    if (!board) throw ApiError(404, "unknown_leaderboard", "There is no leaderboard named \"" + id + "\".");
    // Without this, entries of a period that has already ended would be archived together with
    // those of the current one. The manual reset then covers just what came after the scheduled
    // one.
    m_Leaderboards.CatchUpPeriod(*board);  // a scheduled reset that is due goes first
    std::int64_t archived = m_Context.storage.ResetBoard(id, m_Context.Now());
    // Comes after the storage reset, because what m_Leaderboards holds about the board's period
    // dates from before it.
    m_Leaderboards.ForgetPeriod(id);
    engine::Log::Info("Leaderboard " + id + " reset by an operator; " + std::to_string(archived) + " entries archived");
    HttpJson::Send(response, 200, Json{{"boardId", id}, {"archivedEntries", archived}});
}

void AdminApi::ReplaceDocument(const HttpRequest& request, HttpResponse& response) {
    RequireAdmin(request);
    Json document = HttpJson::ParseObject(request);
    if (auto checked = RemoteDocumentApi::Check(document, m_Context.config.limits.maxDocumentBytes); !checked)
        throw ApiError(400, "invalid_document", checked.error());
    std::string text = document.dump();
    // Saved before it is handed over: if storage throws, players keep getting the previous
    // document and the operator sees the failure.
    m_Context.storage.SaveDocument(RemoteDocumentApi::k_DocumentName, text, m_Context.Now());
    m_RemoteDocument.Stored(std::move(text));
    HttpJson::Send(response, 200, Json{{"stored", true}});
}

void AdminApi::Stats(const HttpRequest& request, HttpResponse& response) {
    RequireAdmin(request);
    std::vector<std::string> ids;
    for (const auto& board : m_Context.config.boards) {
        // Reading the stats can therefore carry out a reset that is due. Without it, a board
        // nobody has touched since its period ended would still show the old entries as live.
        m_Leaderboards.CatchUpPeriod(board);
        ids.push_back(board.id);
    }
    auto counts = m_Context.storage.ReadCounts(ids);
    // Made an object explicitly, so that a server without boards answers {} and not null.
    Json boards = Json::object();
    for (const auto& board : counts.boards)
        boards[board.boardId] = Json{{"liveEntries", board.liveEntries},
                                     {"archivedEntries", board.archivedEntries},
                                     {"periodStart", HttpJson::FormatTime(board.periodStart)}};
    HttpJson::Send(response, 200,
                   Json{{"accounts", counts.accounts},
                        {"sessions", counts.sessions},
                        {"cloudItems", counts.cloudItems},
                        {"analyticsEvents", counts.analyticsEvents},
                        {"analyticsBytes", m_Context.storage.AnalyticsBytes()},
                        {"analyticsByName", counts.analyticsByName},
                        {"leaderboards", boards}});
}

}  // namespace server
