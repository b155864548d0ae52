#pragma once

#include <cstdint>
#include <string>

namespace game {

// One row of the local best-score table. Entries order by score, the higher first; equal
// scores compare equal whatever the names.
struct HighscoreEntry {
    std::string name;
    int32_t score = 0;

    // Negative when this entry goes before `other`, positive after, 0 for an equal score.
    int CompareTo(const HighscoreEntry& other) const { return (other.score > score) - (other.score < score); }

    // Same name and same score (the ordering above looks at the score only).
    bool operator==(const HighscoreEntry&) const = default;
};

}  // namespace game
