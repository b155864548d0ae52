#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Result.h"

namespace game::scenes {

// One scripted action of a headless run: at `time` seconds after the start, press a key
// ("left", "right", "up", "down") or swipe ("swipe-left", "swipe-right", "swipe-up", "swipe-down").
struct ScriptedInput {
    float time = 0.0f;
    std::string action;
};

struct HeadlessRunOptions {
    int32_t seed = 1;
    float seconds = 30.0f;
    float frameSeconds = 1.0f / 60.0f;
    std::string contentFolder;  // empty: the game's own content
    std::vector<ScriptedInput> script;
    bool passThroughObstacles = false;  // the runner's debug switch: obstacles neither stop nor hurt it
};

// A segment as it was laid: the template it was copied from and whether it was mirrored.
struct LaidSegment {
    std::string templateName;
    bool mirrored = false;

    bool operator==(const LaidSegment&) const = default;
};

// What happened in a headless run.
struct HeadlessRunResult {
    float distance = 0.0f;
    int32_t score = 0;
    int32_t multiplier = 0;
    int32_t rank = 0;
    float speed = 0.0f;
    int segmentsLaid = 0;
    int segmentsRemoved = 0;
    int liveSegments = 0;
    int lane = 0;
    int jumps = 0;
    int slides = 0;
    int laneChanges = 0;
    int originShifts = 0;
    float largestRunnerDistanceFromOrigin = 0.0f;
    std::vector<LaidSegment> laid;  // in the order they were laid

    // A few lines that two runs of the same seed print identically.
    std::string Summary() const;
};

// Parses "4.0:left,5.5:swipe-up" into entries in time order; fails on an entry it cannot read.
engine::Result<std::vector<ScriptedInput>> ParseScript(const std::string& text);

// Runs the game scene's run for `seconds` of game time with a fixed frame time and the seed,
// feeding the scripted input, and reports the run, or why it did not start.
engine::Result<HeadlessRunResult> RunHeadless(const HeadlessRunOptions& options);

}  // namespace game::scenes
