/*
 * Posts scores to the game server's leaderboards and reads back single entries or pages of them.
 * The public methods build a route and query; the reading ones hand it to GetEntry or GetPage,
 * which send it with the session token and convert the JSON. Both conversions rest on ReadEntry,
 * whose JSON exceptions are turned into a LeaderboardException by Unreadable. Posting does its own
 * sending, because its answer may be a pending post instead of a full entry.
 */
#include "platform/services/LeaderboardsService.h"

#include <nlohmann/json.hpp>

#include "engine/base/Base64.h"
#include "platform/services/ServiceExceptions.h"
#include "platform/services/ServiceErrors.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"

namespace platform {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

namespace {

// The player's id, name, rank and score must be present, or at() throws; the other fields fall
// back to empty text when missing. A field of the wrong type throws in either case, so callers
// need to catch Json::exception.
LeaderboardEntry ReadEntry(const Json& item) {
    LeaderboardEntry entry;
    entry.playerId = item.at(fields::k_PlayerId).get<std::string>();
    entry.playerName = item.at(fields::k_PlayerName).get<std::string>();
    entry.rank = item.at(fields::k_Rank).get<int>();
    entry.score = item.at(fields::k_Score).get<double>();
    entry.tier = item.value(fields::k_Tier, std::string());
    entry.updatedTime = item.value(fields::k_UpdatedTime, std::string());
    entry.metadata = item.value(fields::k_Metadata, std::string());
    entry.verification = item.value(fields::k_Verification, std::string());
    return entry;
}


// Offset 20 and limit 10 give ?O=20&L=10, with O and L standing for the two field names. The
// numbers go out as given, with no range check here.
std::string PageQuery(int offset, int limit) {
    return std::string("?") + fields::k_Offset + "=" + std::to_string(offset) + "&" + fields::k_Limit + "=" +
           std::to_string(limit);
}

// Being noreturn matters: the coroutines below call it last in a handler, where running off the
// end without a co_return would be undefined behaviour.
[[noreturn]] void Unreadable(int status) {
    throw LeaderboardException(status, "The game server sent an unreadable answer.");
}

}  // namespace

// The verification state is not part of this text.
std::string LeaderboardEntry::ToJson() const {
    return Json{{fields::k_PlayerId, playerId}, {fields::k_PlayerName, playerName},
                {fields::k_Rank, rank},         {fields::k_Score, score},
                {fields::k_Tier, tier},         {fields::k_UpdatedTime, updatedTime},
                {fields::k_Metadata, metadata}}
        .dump();
}

engine::Task<LeaderboardEntry> LeaderboardsService::AddPlayerScoreAsync(std::string leaderboardId, double score,
                                                                        Metadata metadata, std::string runLog) {
    Json body{{fields::k_Score, score}};
    if (!metadata.empty()) body[fields::k_Metadata] = metadata;
    // The log is binary, and JSON strings must be valid UTF-8, so it is sent as Base64.
    if (!runLog.empty()) body[fields::k_RunLog] = engine::ToBase64(runLog);
    HttpRequest request{"POST", routes::LeaderboardScores(HttpClient::Encode(leaderboardId)), body.dump()};
    HttpResponse response = co_await m_Services.Send(std::move(request), true);
    Json answer = ReadServiceAnswer(ServiceArea::Leaderboards, response);
    // A pending answer has to be caught before ReadEntry, which would reject it for lacking the
    // player and rank. Both the status and the field must say so; any other answer is read as a
    // full entry.
    if (response.status == 202 && answer.value(fields::k_Verification, std::string()) == fields::k_Pending) {
        LeaderboardEntry pending;
        // The posted score stands in if the answer does not repeat it. The rank keeps its default
        // 0, which on a real entry means first place, so callers must look at the verification
        // before using the rank.
        pending.score = answer.value(fields::k_Score, score);
        pending.verification = fields::k_Pending;
        co_return pending;
    }
    try {
        co_return ReadEntry(answer);
    } catch (const Json::exception&) {
        Unreadable(response.status);
    }
}

// The id is encoded before it goes into the path, so characters with a meaning in URLs cannot
// change the route.
engine::Task<LeaderboardEntry> LeaderboardsService::GetPlayerScoreAsync(std::string leaderboardId) {
    HttpRequest request{"GET", routes::LeaderboardOwnScore(HttpClient::Encode(leaderboardId))};
    co_return co_await GetEntry(std::move(request));
}

engine::Task<LeaderboardScoresPage> LeaderboardsService::GetScoresByTierAsync(std::string leaderboardId,
                                                                              std::string tier, int offset, int limit) {
    std::string target = routes::LeaderboardTierScores(HttpClient::Encode(leaderboardId), HttpClient::Encode(tier)) +
                         PageQuery(offset, limit);
    co_return co_await GetPage(std::move(target));
}

// Uses the same route as posting a score; only the method, GET here and POST there, tells them
// apart.
engine::Task<LeaderboardScoresPage> LeaderboardsService::GetScoresAsync(std::string leaderboardId, int offset,
                                                                        int limit) {
    std::string target = routes::LeaderboardScores(HttpClient::Encode(leaderboardId)) + PageQuery(offset, limit);
    co_return co_await GetPage(std::move(target));
}

// The count applies to each side, so 5 asks for at most 11 rows: five above, the player's own and
// five below.
engine::Task<LeaderboardScoresPage> LeaderboardsService::GetPlayerRangeByTierAsync(std::string leaderboardId,
                                                                                   std::string tier, int around) {
    std::string target =
        routes::LeaderboardTierAroundMe(HttpClient::Encode(leaderboardId), HttpClient::Encode(tier)) + "?" +
        fields::k_Around + "=" + std::to_string(around);
    co_return co_await GetPage(std::move(target));
}

// A refusal, such as no entry on the board, is thrown by ReadServiceAnswer before the entry is
// read; Unreadable covers only accepted answers of the wrong shape.
engine::Task<LeaderboardEntry> LeaderboardsService::GetEntry(HttpRequest request) {
    HttpResponse response = co_await m_Services.Send(std::move(request), true);
    Json answer = ReadServiceAnswer(ServiceArea::Leaderboards, response);
    try {
        co_return ReadEntry(answer);
    } catch (const Json::exception&) {
        Unreadable(response.status);
    }
}

// One unreadable row fails the whole page, so callers never get a partial one. The total counts
// beyond the page: offset 20 with 10 rows and a total of 35 leaves 5 more to fetch.
engine::Task<LeaderboardScoresPage> LeaderboardsService::GetPage(std::string target) {
    HttpResponse response = co_await m_Services.Send(HttpRequest{"GET", std::move(target)}, true);
    Json answer = ReadServiceAnswer(ServiceArea::Leaderboards, response);
    LeaderboardScoresPage page;
    try {
        page.offset = answer.at(fields::k_Offset).get<int>();
        page.limit = answer.at(fields::k_Limit).get<int>();
        page.total = answer.at(fields::k_Total).get<int>();
        for (const auto& item : answer.at(fields::k_Results)) page.results.push_back(ReadEntry(item));
    } catch (const Json::exception&) {
        Unreadable(response.status);
    }
    co_return page;
}

}  // namespace platform
