#pragma once

#include <map>
#include <string>

#include "engine/async/Task.h"
#include "platform/services/LeaderboardEntry.h"
#include "platform/services/ServiceClient.h"

namespace platform {

// The leaderboards of the signed-in player. Failures are LeaderboardException (among
// them: no entry of the player on the board, an unknown board), AuthenticationException
// (no valid session) or RequestFailedException (no answer).
class LeaderboardsService : public ServiceClient<LeaderboardsService> {
public:
    using Metadata = std::map<std::string, std::string>;

    using ServiceClient::ServiceClient;

    // Posts a score with optional metadata and returns the player's entry afterwards (which
    // holds the better score on boards that keep the best). With the log of the run that made
    // the score (binary), a board that checks scores replays it first: the answer is then an
    // entry whose verification is "pending" and which holds the posted score only.
    engine::Task<LeaderboardEntry> AddPlayerScoreAsync(std::string leaderboardId, double score, Metadata metadata = {},
                                                       std::string runLog = {});
    // The player's own entry with its metadata.
    engine::Task<LeaderboardEntry> GetPlayerScoreAsync(std::string leaderboardId);
    // A page of one tier.
    engine::Task<LeaderboardScoresPage> GetScoresByTierAsync(std::string leaderboardId, std::string tier,
                                                             int offset = 0, int limit = 10);
    // A page of the whole board, all tiers together.
    engine::Task<LeaderboardScoresPage> GetScoresAsync(std::string leaderboardId, int offset = 0, int limit = 10);
    // The player's own entry in one tier with up to `around` entries above and below it, in one
    // request (the page's offset is the first row's rank); a LeaderboardException when the
    // player has no entry there.
    engine::Task<LeaderboardScoresPage> GetPlayerRangeByTierAsync(std::string leaderboardId, std::string tier,
                                                                  int around = 5);

private:
    // Sends a request the server answers with one entry, or with a page of them.
    engine::Task<LeaderboardEntry> GetEntry(HttpRequest request);
    engine::Task<LeaderboardScoresPage> GetPage(std::string target);
};

}  // namespace platform
