#pragma once

#include <map>
#include <mutex>

#include "server/api/ApiContext.h"
#include "server/api/Authenticator.h"
#include "server/http/Router.h"

namespace server {

class ScoreVerifier;

// The configured boards:
//   POST /v1/leaderboards/{board}/scores                {score, metadata?, runLog?} -> own entry,
//        or 202 {verification: "pending", score} while its run is replayed (boards that verify)
//   GET  /v1/leaderboards/{board}/scores/me             -> own entry (404 when none)
//   GET  /v1/leaderboards/{board}/tiers/{tier}/scores   ?offset&limit -> page of the tier
//   GET  /v1/leaderboards/{board}/scores                ?offset&limit -> page of the board
//   GET  /v1/leaderboards/{board}/tiers/{tier}/scores/around-me  ?around -> the caller's
//        entry with `around` rows above and below (404 when none); .../scores/around-me the
//        same over the whole board
// An entry is {playerId, playerName, rank, score, tier, updatedTime}; the caller's own entry
// also carries its metadata as JSON text. Pages never carry metadata: it holds contact
// details that only their owner may read.
class LeaderboardApi {
public:
    explicit LeaderboardApi(ApiContext context) : m_Context(context), m_Auth(context) {}

    void Register(Router& http);
    // Where posts with a run log go on boards that verify; null: none verifies.
    void SetVerifier(ScoreVerifier* verifier) { m_Verifier = verifier; }

    // Starts the board's new period when its schedule says so (before every use).
    void CatchUpPeriod(const BoardConfig& board);
    // After an operator's reset: forget what was known about the board's period.
    void ForgetPeriod(const std::string& boardId);

private:
    void AddScore(const HttpRequest& request, HttpResponse& response);
    void GetOwnEntry(const HttpRequest& request, HttpResponse& response);
    void GetTierPage(const HttpRequest& request, HttpResponse& response);
    void GetPage(const HttpRequest& request, HttpResponse& response);
    void GetTierAroundMe(const HttpRequest& request, HttpResponse& response);
    void GetAroundMe(const HttpRequest& request, HttpResponse& response);

    const BoardConfig& RequireBoard(const std::string& id);
    void SendPage(const HttpRequest& request, HttpResponse& response, const BoardConfig& board,
                  const std::optional<std::string>& tier);
    void SendAround(const HttpRequest& request, HttpResponse& response, const std::string& playerId,
                    const BoardConfig& board, const std::optional<std::string>& tier);
    std::string CheckMetadata(const nlohmann::json& body) const;

    ApiContext m_Context;
    Authenticator m_Auth;
    std::mutex m_PeriodMutex;
    std::map<std::string, TimeMs> m_KnownPeriod;  // board id -> period start already in storage
    ScoreVerifier* m_Verifier = nullptr;
};

}  // namespace server
