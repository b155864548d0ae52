#pragma once

#include <string>
#include <vector>

namespace platform {

// One row of a leaderboard as the service gives it.
struct LeaderboardEntry {
    std::string playerId;
    std::string playerName;
    int rank = 0;          // 0 is the best
    double score = 0;
    std::string tier;
    std::string updatedTime;  // ISO 8601 UTC
    std::string metadata;     // JSON text; only on the player's own entry, empty elsewhere
    // "verified" or "unverified" on boards that check scores against their runs; "pending"
    // for a post still waiting for its replay (then only the score is filled in).
    std::string verification;

    // The entry as compact JSON text, for logs.
    std::string ToJson() const;
};

// One page of a board or of one tier, best first.
struct LeaderboardScoresPage {
    int offset = 0;
    int limit = 0;
    int total = 0;  // entries on the board (or tier) in all
    std::vector<LeaderboardEntry> results;
};

}  // namespace platform
