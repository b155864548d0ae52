#pragma once

#include <limits>
#include <string>
#include <vector>

#include "server/leaderboards/ResetSchedule.h"

namespace server {

// One tier of a board: entries whose score reaches `minScore` (and no higher tier's).
struct TierConfig {
    std::string id;
    double minScore = -std::numeric_limits<double>::infinity();
};

// What a board does with score posts whose run the server has not seen played:
//   Accept: every post goes on the board at once, run logs unread (boards whose score is no
//           one run's, such as the diamonds collected over many runs);
//   Mark:   a post with a run log waits for its replay and goes on marked "verified"; one
//           without a log, or with another game version's, goes on at once marked
//           "unverified" when the board counts such posts;
//   Hold:   only posts whose replay agrees reach the board.
// A post whose replay disagrees never reaches the board.
enum class Verification { Accept, Mark, Hold };

// One leaderboard as the operators configure it.
struct BoardConfig {
    std::string id;
    bool descending = true;  // higher scores rank first
    bool keepBest = true;    // false: the latest post replaces the entry
    ResetSchedule::Kind reset = ResetSchedule::Kind::Never;
    std::vector<TierConfig> tiers{TierConfig{"normal"}};  // lowest minimum first
    Verification verification = Verification::Accept;
    bool countWithoutLog = true;    // Mark: posts of old clients, which send no run log
    bool countOtherVersion = false; // Mark: logs another game version wrote (not replayed)

    // The tier a score belongs to.
    const std::string& TierFor(double score) const {
        const TierConfig* chosen = &tiers.front();
        for (const auto& tier : tiers)
            if (descending ? score >= tier.minScore : score <= tier.minScore) chosen = &tier;
        return chosen->id;
    }
    bool HasTier(const std::string& tier) const {
        for (const auto& t : tiers)
            if (t.id == tier) return true;
        return false;
    }
};

}  // namespace server
