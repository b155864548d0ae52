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

// One leaderboard as the operators configure it.
struct BoardConfig {
    std::string id;
    bool descending = true;  // higher scores rank first
    bool keepBest = true;    // false: the latest post replaces the entry
    ResetSchedule::Kind reset = ResetSchedule::Kind::Never;
    std::vector<TierConfig> tiers{TierConfig{"normal"}};  // lowest minimum first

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
