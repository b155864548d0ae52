#pragma once

#include <cstdint>
#include <optional>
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
    std::vector<ScriptedInput> script;  // played when autoplay is off
    bool autoplay = false;              // the autoplay bot plays the run
    bool passThroughObstacles = false;  // the runner's debug switch: obstacles neither stop nor hurt it
    // Race the best run: first the seed's run is played by a slower bot (it reacts this many
    // frames late) and kept as the best run, then the run itself races it from the loadout's
    // "Race your best", with the ghost's lead noted every raceReportEvery frames.
    bool raceBest = false;
    int bestRunReactionFrames = 16;
    int raceReportEvery = 30;
};

// The ghost's lead at one frame of a race.
struct RaceSample {
    int frame = 0;
    float playerDistance = 0.0f;
    float ghostDistance = 0.0f;
    bool ghostFinished = false;  // the best run was over by then: the ghost stands where it ended

    float lead() const { return playerDistance - ghostDistance; }
    bool operator==(const RaceSample&) const = default;
};

// A segment as it was laid: the template it was copied from and whether it was mirrored.
struct LaidSegment {
    std::string templateName;
    bool mirrored = false;

    bool operator==(const LaidSegment&) const = default;
};

// How the run ended, as the runner's collider recorded the last hit.
struct DeathRecord {
    std::string character;
    std::string obstacle;  // the kind of obstacle
    std::string theme;
    int32_t coins = 0;
    int32_t premium = 0;
    int32_t score = 0;
    float distance = 0.0f;

    bool operator==(const DeathRecord&) const = default;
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
    bool raced = false;              // the run raced the best run
    int32_t bestRunScore = 0;        // the score of the run raced
    std::vector<RaceSample> race;    // the ghost's lead, every few frames

    int32_t coins = 0;  // picked up in this run
    int32_t premium = 0;
    int lives = 0;         // left at the end
    int hits = 0;          // lives lost to obstacles
    int powerupsUsed = 0;  // power-ups that took effect
    bool died = false;     // the run ended on its last life, not at the time limit
    std::optional<DeathRecord> death;
    int frames = 0;                // simulated
    double simulatedSeconds = 0.0;
    double wallSeconds = 0.0;      // spent simulating them
    double simulationSpeed = 0.0;  // simulated seconds per wall-clock second

    // A few lines that two runs of the same seed print identically.
    std::string Summary() const;
    // One line per race sample: "race frame 120: player 31.2m, ghost 30.4m, lead +1m".
    std::string RaceLines() const;
    // The run as one JSON object; wall time and speed are the only fields two runs of the
    // same seed and input may tell apart.
    std::string ReportJson() const;
};

// Parses "4.0:left,5.5:swipe-up" into entries in time order; fails on an entry it cannot read.
engine::Result<std::vector<ScriptedInput>> ParseScript(const std::string& text);

// Runs the game scene's run for `seconds` of game time, or until its last life is lost, with a
// fixed frame time and the seed, played by the autoplay bot or the scripted input, and reports
// the run, or why it did not start.
engine::Result<HeadlessRunResult> RunHeadless(const HeadlessRunOptions& options);

}  // namespace game::scenes
