#include "platform/services/LeaderboardsService.h"

#include <nlohmann/json.hpp>

#include "platform/services/ServiceExceptions.h"
#include "platform/services/ServiceErrors.h"

namespace platform {

using Json = nlohmann::json;

namespace {

LeaderboardEntry ReadEntry(const Json& item) {
    LeaderboardEntry entry;
    entry.playerId = item.at("playerId").get<std::string>();
    entry.playerName = item.at("playerName").get<std::string>();
    entry.rank = item.at("rank").get<int>();
    entry.score = item.at("score").get<double>();
    entry.tier = item.value("tier", std::string());
    entry.updatedTime = item.value("updatedTime", std::string());
    entry.metadata = item.value("metadata", std::string());
    return entry;
}

std::string BoardPath(const std::string& leaderboardId) {
    return "/v1/leaderboards/" + HttpClient::Encode(leaderboardId);
}

[[noreturn]] void Unreadable(int status) {
    throw LeaderboardException(status, "The game server sent an unreadable answer.");
}

}  // namespace

std::string LeaderboardEntry::ToJson() const {
    return Json{{"playerId", playerId}, {"playerName", playerName}, {"rank", rank},      {"score", score},
                {"tier", tier},         {"updatedTime", updatedTime}, {"metadata", metadata}}
        .dump();
}

LeaderboardsService& LeaderboardsService::Instance() {
    static LeaderboardsService service(PlatformServices::Instance());
    return service;
}

engine::Task<LeaderboardEntry> LeaderboardsService::AddPlayerScoreAsync(std::string leaderboardId, double score,
                                                                        Metadata metadata) {
    Json body{{"score", score}};
    if (!metadata.empty()) body["metadata"] = metadata;
    HttpRequest request{"POST", BoardPath(leaderboardId) + "/scores", body.dump()};
    HttpResponse response = co_await m_Services.Send(std::move(request), true);
    Json answer = ReadServiceAnswer(ServiceArea::Leaderboards, response);
    try {
        co_return ReadEntry(answer);
    } catch (const Json::exception&) {
        Unreadable(response.status);
    }
}

engine::Task<LeaderboardEntry> LeaderboardsService::GetPlayerScoreAsync(std::string leaderboardId) {
    HttpResponse response = co_await m_Services.Send(HttpRequest{"GET", BoardPath(leaderboardId) + "/scores/me"}, true);
    Json answer = ReadServiceAnswer(ServiceArea::Leaderboards, response);
    try {
        co_return ReadEntry(answer);
    } catch (const Json::exception&) {
        Unreadable(response.status);
    }
}

engine::Task<LeaderboardScoresPage> LeaderboardsService::GetScoresByTierAsync(std::string leaderboardId,
                                                                              std::string tier, int offset, int limit) {
    co_return co_await GetPage(BoardPath(leaderboardId) + "/tiers/" + HttpClient::Encode(tier) +
                               "/scores?offset=" + std::to_string(offset) + "&limit=" + std::to_string(limit));
}

engine::Task<LeaderboardScoresPage> LeaderboardsService::GetScoresAsync(std::string leaderboardId, int offset,
                                                                        int limit) {
    co_return co_await GetPage(BoardPath(leaderboardId) + "/scores?offset=" + std::to_string(offset) +
                               "&limit=" + std::to_string(limit));
}

engine::Task<LeaderboardScoresPage> LeaderboardsService::GetPage(std::string target) {
    HttpResponse response = co_await m_Services.Send(HttpRequest{"GET", std::move(target)}, true);
    Json answer = ReadServiceAnswer(ServiceArea::Leaderboards, response);
    LeaderboardScoresPage page;
    try {
        page.offset = answer.at("offset").get<int>();
        page.limit = answer.at("limit").get<int>();
        page.total = answer.at("total").get<int>();
        for (const auto& item : answer.at("results")) page.results.push_back(ReadEntry(item));
    } catch (const Json::exception&) {
        Unreadable(response.status);
    }
    co_return page;
}

}  // namespace platform
