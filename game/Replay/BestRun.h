#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Result.h"
#include "game/Replay/RunLog.h"
#include "game/Replay/RunTrace.h"

namespace game {

// The player's best run, kept with the cloud save so that later runs can race its ghost: the
// run's log (its seed lays the same track again) and its trace (where the runner went). Stored
// under k_CloudKey as base64 text, well under the cloud's limit for one value; an empty value
// stands for no best run (what the data deletion writes, as nothing is ever deleted there).
struct BestRun {
    static constexpr const char* k_CloudKey = "BestRun";
    static constexpr uint8_t k_FormatVersion = 1;
    // Base64 text at most: three quarters of the cloud's 256 KB for one value.
    static constexpr size_t k_MaxTextBytes = 192 * 1024;

    RunLog log;
    RunTrace trace;

    bool operator==(const BestRun&) const = default;

    int32_t score() const { return log.figures.score; }

    // Whether `candidate` takes the place of `kept`: a better score, or anything that scored
    // when nothing is kept.
    static bool Beats(const BestRun& candidate, const BestRun* kept);

    // The stored text; empty when the run is too large to be kept.
    std::string Write() const;
    // Refuses what Write did not make, and the empty text (no best run) too.
    static engine::Result<BestRun> Read(std::string_view text);
};

}  // namespace game
